// CPU access to the planes at A000h: the latches, the four write modes with data rotate, the
// logical operation, set/reset, bit mask and map mask, read mode 0 (read map select) and read
// mode 1 (colour compare). Mode 13h addresses the planes through chain-4.
//
// Inline, for the machine's path of the program's video memory calls (machine.cpp), where they
// are the most frequent of all; vga_read and vga_write (vga.h) are the same operations.
#pragma once

#include <array>
#include <cstring>

#include "machine/vga_internal.h"

namespace machine {

namespace vga_access {

inline uint8_t expand_bit(unsigned value, int k) { return (value >> k & 1) ? 0xFF : 0x00; }

inline uint32_t logical32(uint32_t data, uint32_t latch, unsigned function) {
    switch (function & 3) {
    case 1: return data & latch;
    case 2: return data | latch;
    case 3: return data ^ latch;
    default: return data;
    }
}

// A word whose byte k (in memory order) is FFh where bit k of `bits` is set: the planes a 4-bit
// value selects.
inline uint32_t spread_bits(unsigned bits) {
    static constexpr auto table = [] {
        std::array<std::array<uint8_t, 4>, 16> t{};
        for (unsigned v = 0; v < 16; ++v) {
            for (unsigned k = 0; k < 4; ++k) t[v][k] = (v >> k & 1) ? 0xFF : 0x00;
        }
        return t;
    }();
    uint32_t w;
    std::memcpy(&w, table[bits & 0x0F].data(), 4);
    return w;
}

// The same byte for every plane.
inline uint32_t every_plane(uint8_t byte) { return uint32_t(byte) * 0x01010101u; }

// The bytes of `value` into the planes the map mask enables at `address`; the others keep theirs.
// The picture shows every byte it may show: a byte that changes is a change of the picture.
inline void store(Vga& vga, uint16_t address, unsigned planes, uint32_t value, uint64_t now) {
    uint8_t bytes[4] = {vga.planes[0][address], vga.planes[1][address], vga.planes[2][address], vga.planes[3][address]};
    uint32_t old;
    std::memcpy(&old, bytes, 4);
    const uint32_t enabled = spread_bits(planes);
    const uint32_t now_held = (value & enabled) | (old & ~enabled);
    if (now_held == old) return;
    vga_changing(vga, now);
    std::memcpy(bytes, &now_held, 4);
    for (int k = 0; k < 4; ++k) vga.planes[k][address] = bytes[k];
}

// Chain-4 (sequencer memory mode bit 3): the low two address bits choose the plane, the plane
// address is the CPU address with them cleared, as the display fetches it in doubleword mode.
inline bool chain4(const Vga& vga) { return (vga.seq[4] & 0x08) != 0; }

}  // namespace vga_access

[[gnu::always_inline]] inline uint8_t vga_cpu_read(Vga& vga, uint16_t offset, uint64_t now) {
    (void)now;  // reads change nothing the picture shows
    if (vga.mode == VideoMode::text) return 0xFF;  // A000h is not decoded in text mode
    uint16_t address = offset;
    if (vga_access::chain4(vga)) address = uint16_t(offset & 0xFFFC);
    for (int k = 0; k < 4; ++k) vga.latch[k] = vga.planes[k][address];
    if (vga_access::chain4(vga)) return vga.latch[offset & 3];
    if (vga.gc[5] & 0x08) {
        // Read mode 1: a 1 for each pixel whose colour matches colour compare in the planes
        // colour don't care selects.
        uint8_t mismatch = 0;
        for (int k = 0; k < 4; ++k) {
            if (vga.gc[7] >> k & 1) mismatch |= uint8_t(vga.latch[k] ^ vga_access::expand_bit(vga.gc[2], k));
        }
        return uint8_t(~mismatch);
    }
    return vga.latch[vga.gc[4] & 3];
}

[[gnu::always_inline]] inline void vga_cpu_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) {
    if (vga.mode == VideoMode::text) return;
    if (now >= vga.next_due) vga_catch_up(vga, now);

    unsigned planes = vga.seq[2] & 0x0F;
    uint16_t address = offset;
    if (vga_access::chain4(vga)) {
        planes &= 1u << (offset & 3);
        address = uint16_t(offset & 0xFFFC);
    }
    if (planes == 0) return;
    const unsigned write_mode = vga.gc[5] & 3;
    uint32_t latch;
    std::memcpy(&latch, vga.latch.data(), 4);
    if (write_mode == 1) {  // the latch copy: the common case, kept short
        vga_access::store(vga, address, planes, latch, now);
        return;
    }

    // The four planes at once: byte k of each word is plane k's.
    const unsigned rotate = vga.gc[3] & 7;
    const unsigned function = vga.gc[3] >> 3 & 3;
    const uint8_t rotated = uint8_t((value >> rotate) | (value << (8 - rotate)));
    const uint32_t set_reset = vga_access::spread_bits(vga.gc[0]);
    uint32_t data, pixels = vga_access::every_plane(vga.gc[8]);
    switch (write_mode) {
    case 0: {
        const uint32_t enabled = vga_access::spread_bits(vga.gc[1]);
        data = vga_access::logical32((set_reset & enabled) | (vga_access::every_plane(rotated) & ~enabled), latch, function);
        break;
    }
    case 2: data = vga_access::logical32(vga_access::spread_bits(value), latch, function); break;
    default:  // 3
        data = vga_access::logical32(set_reset, latch, function);
        pixels = vga_access::every_plane(uint8_t(rotated & vga.gc[8]));
        break;
    }
    vga_access::store(vga, address, planes, (data & pixels) | (latch & ~pixels), now);
}

}  // namespace machine
