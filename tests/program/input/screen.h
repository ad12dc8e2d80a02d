// The 640x350 reading screen set up by hand for tests that draw on it: mode 10h, rows of 160
// bytes, the split after scan line 249, identity attributes and a grey palette in which colour
// i has intensity 4i, so that a picture's pixels tell their colour index.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "machine/machine.h"
#include "program/display/display.h"
#include "support/harness.h"

namespace screen {

inline void set_grey_palette() {
    for (int i = 0; i < 16; ++i) {
        machine::out8(0x3C8, uint8_t(i));
        for (int c = 0; c < 3; ++c) machine::out8(0x3C9, uint8_t(4 * i));
    }
}

inline void setup() {
    vorx::set_graphics_mode();
    vorx::set_identity_attributes();
    set_grey_palette();
    vorx::set_row_pitch(160);
    vorx::set_line_compare(249);
}

// Every plane of the bytes first..last (inclusive) takes the bits of colour.
inline void fill(uint16_t first, uint16_t last, uint8_t colour) {
    machine::out16(0x3C4, 0x0F02);
    machine::out16(0x3CE, 0x0005);
    machine::out16(0x3CE, uint16_t(colour << 8 | 0x00));
    machine::out16(0x3CE, 0x0F01);
    machine::out16(0x3CE, 0xFF08);
    for (uint32_t a = first; a <= last; ++a) machine::video_write(uint16_t(a), 0);
    machine::out16(0x3CE, 0x0001);
}

// The colour index shown by a pixel of a picture made with the grey palette.
inline int colour_at(const machine::Picture& p, int x, int y) {
    int value = harness::pixel(p, x, y).r;
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (std::abs(value - 4 * i * 255 / 63) < std::abs(value - 4 * best * 255 / 63)) best = i;
    return best;
}

// A key wait through the BIOS (int 16h): the test body pauses here while the host looks.
inline void pause() {
    machine::Registers regs;
    regs.ax = 0x0000;
    machine::interrupt(0x16, regs);
}

}  // namespace screen
