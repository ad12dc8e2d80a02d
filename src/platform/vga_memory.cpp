// CPU access to the planes at A000h: the latches, the four write modes with data rotate, the
// logical operation, set/reset, bit mask and map mask, read mode 0 (read map select) and read
// mode 1 (colour compare). Mode 13h addresses the planes through chain-4.
#include "platform/vga_internal.h"

namespace pc {

namespace {

inline uint8_t expand_bit(unsigned value, int k) { return (value >> k & 1) ? 0xFF : 0x00; }

inline uint8_t logical(uint8_t data, uint8_t latch, unsigned function) {
    switch (function & 3) {
    case 1: return data & latch;
    case 2: return data | latch;
    case 3: return data ^ latch;
    default: return data;
    }
}

// Chain-4 (sequencer memory mode bit 3): the low two address bits choose the plane, the plane
// address is the CPU address with them cleared, as the display fetches it in doubleword mode.
inline bool chain4(const Vga& vga) { return (vga.seq[4] & 0x08) != 0; }

}  // namespace

uint8_t vga_read(Vga& vga, uint16_t offset, uint64_t now) {
    (void)now;  // reads change nothing the picture shows
    if (vga.mode == VideoMode::text) return 0xFF;  // A000h is not decoded in text mode
    uint16_t address = offset;
    if (chain4(vga)) address = uint16_t(offset & 0xFFFC);
    for (int k = 0; k < 4; ++k) vga.latch[k] = vga.planes[k][address];
    if (chain4(vga)) return vga.latch[offset & 3];
    if (vga.gc[5] & 0x08) {
        // Read mode 1: a 1 for each pixel whose colour matches colour compare in the planes
        // colour don't care selects.
        uint8_t mismatch = 0;
        for (int k = 0; k < 4; ++k) {
            if (vga.gc[7] >> k & 1) mismatch |= uint8_t(vga.latch[k] ^ expand_bit(vga.gc[2], k));
        }
        return uint8_t(~mismatch);
    }
    return vga.latch[vga.gc[4] & 3];
}

void vga_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) {
    if (vga.mode == VideoMode::text) return;
    if (now >= vga.next_due) vga_catch_up(vga, now);

    unsigned planes = vga.seq[2] & 0x0F;
    uint16_t address = offset;
    if (chain4(vga)) {
        planes &= 1u << (offset & 3);
        address = uint16_t(offset & 0xFFFC);
    }
    if (planes == 0) return;
    const unsigned write_mode = vga.gc[5] & 3;
    bool changed = false;  // the picture shows every byte of the planes it may show
    if (write_mode == 1) {  // the latch copy: the common case, kept short
        for (int k = 0; k < 4; ++k) {
            if (planes >> k & 1) {
                changed |= vga.planes[k][address] != vga.latch[k];
                vga.planes[k][address] = vga.latch[k];
            }
        }
        if (changed) vga_changing(vga, now);
        return;
    }

    const unsigned rotate = vga.gc[3] & 7;
    const unsigned function = vga.gc[3] >> 3 & 3;
    const uint8_t rotated = uint8_t((value >> rotate) | (value << (8 - rotate)));
    const uint8_t mask = vga.gc[8];

    for (int k = 0; k < 4; ++k) {
        if (!(planes >> k & 1)) continue;
        const uint8_t latch = vga.latch[k];
        uint8_t data;
        uint8_t pixels = mask;
        switch (write_mode) {
        case 0:
            data = (vga.gc[1] >> k & 1) ? expand_bit(vga.gc[0], k) : rotated;
            data = logical(data, latch, function);
            break;
        case 2:
            data = logical(expand_bit(value, k), latch, function);
            break;
        default:  // 3
            data = logical(expand_bit(vga.gc[0], k), latch, function);
            pixels = uint8_t(rotated & mask);
            break;
        }
        const uint8_t byte = uint8_t((data & pixels) | (latch & ~pixels));
        changed |= vga.planes[k][address] != byte;
        vga.planes[k][address] = byte;
    }
    if (changed) vga_changing(vga, now);
}

}  // namespace pc
