// CPU access to the planes at A000h: the latches, the four write modes with data rotate, the
// logical operation, set/reset, bit mask and map mask, read mode 0 (read map select) and read
// mode 1 (colour compare). Mode 13h addresses the planes through chain-4.
//
// Everything the registers imply was worked out when they were written (Vga::access), so a
// read or write only follows it. Inline, for the machine's path of the program's video memory
// calls (machine.cpp), where they are the most frequent of all; vga_read and vga_write (vga.h)
// are these same operations for the VGA's own users.
#pragma once

#include <array>

#include "machine/vga/vga_internal.h"

namespace machine {

namespace vga_access {

// The same byte for every plane.
inline uint32_t every_plane(uint8_t byte) { return uint32_t(byte) * 0x01010101u; }

// A word whose byte k is FFh where bit k of `bits` is set: the planes a 4-bit value selects.
inline uint32_t spread_bits(unsigned bits) {
    static constexpr auto table = [] {
        std::array<uint32_t, 16> t{};
        for (unsigned v = 0; v < 16; ++v) {
            for (unsigned k = 0; k < 4; ++k) t[v] |= (v >> k & 1) ? 0xFFu << (8 * k) : 0u;
        }
        return t;
    }();
    return table[bits & 0x0F];
}

inline uint32_t logical(uint32_t data, uint32_t latch, unsigned function) {
    switch (function) {
    case 1:
        return data & latch;
    case 2:
        return data | latch;
    case 3:
        return data ^ latch;
    default:
        return data;
    }
}

}  // namespace vga_access

[[gnu::always_inline]] inline uint8_t vga_cpu_read(Vga& vga, uint16_t offset) {
    const VgaAccess& a = vga.access;
    switch (a.read) {
    case VgaAccess::Read::none:
        return 0xFF;  // A000h is not decoded in text mode
    case VgaAccess::Read::chained:
        vga.latch = vga.planes[offset & 0xFFFC];
        return uint8_t(vga.latch >> (8 * (offset & 3)));
    case VgaAccess::Read::map:
        vga.latch = vga.planes[offset];
        return uint8_t(vga.latch >> a.read_shift);
    case VgaAccess::Read::compare: {
        // A 1 for each pixel whose colour matches colour compare in the planes colour don't
        // care selects.
        vga.latch = vga.planes[offset];
        const uint32_t mismatch = (vga.latch ^ a.compare) & a.care;
        return uint8_t(~(mismatch | mismatch >> 8 | mismatch >> 16 | mismatch >> 24));
    }
    }
    return 0xFF;
}

// A word that changes at `now`: the lines due are made first, the change is counted (a kept
// frame turns live), then the word is stored.
void vga_store_changing(Vga& vga, uint32_t address, uint32_t word, uint64_t now);

// Something the picture may show changes only when a word changes: then the lines due are made
// first, and the change is counted.
[[gnu::always_inline]] inline void vga_cpu_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) {
    const VgaAccess& a = vga.access;
    uint32_t planes = a.planes;
    uint32_t address = offset;
    if (a.chained) {
        planes &= 0xFFu << (8 * (offset & 3));
        address = offset & 0xFFFC;
    }
    const uint32_t latch = vga.latch;
    uint32_t data;
    if (a.write_mode == 1) {  // the latch copy
        data = latch;
    } else {
        const uint8_t rotated = uint8_t((value >> a.rotate) | (value << ((8 - a.rotate) & 7)));
        uint32_t mask = a.bit_mask_word;
        switch (a.write_mode) {
        case 0:
            data = vga_access::logical(a.fixed | (vga_access::every_plane(rotated) & a.from_cpu), latch, a.function);
            break;
        case 2:
            data = vga_access::logical(vga_access::spread_bits(value), latch, a.function);
            break;
        default:  // 3
            data = vga_access::logical(a.set_reset, latch, a.function);
            mask = vga_access::every_plane(uint8_t(rotated & a.bit_mask));
            break;
        }
        data = (data & mask) | (latch & ~mask);
    }
    uint32_t& word = vga.planes[address];
    const uint32_t next = (data & planes) | (word & ~planes);
    if (next == word) return;
    if (now >= vga.next_due) [[unlikely]]
        return vga_store_changing(vga, address, next, now);
    vga_changing(vga, now);  // nothing due
    word = next;
}

}  // namespace machine
