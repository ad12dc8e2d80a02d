// Helpers of the tests that drive a VGA (the VGA's own and the BIOS's): a VGA in a given mode,
// register writes, pixels of the picture.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "machine/vga/vga.h"

namespace vga_test {

using machine::dots_per_frame;
using machine::dots_per_line;

// A VGA that has just had a BIOS mode set at time 0 (the start of frame 0).
inline std::unique_ptr<machine::Vga> make_vga(uint8_t mode) {
    auto vga = std::make_unique<machine::Vga>();
    machine::vga_init(*vga, 0);
    machine::vga_set_mode(*vga, mode, 0);
    return vga;
}

inline void gc(machine::Vga& v, uint8_t index, uint8_t value, uint64_t now = 0) {
    machine::vga_out(v, 0x3CE, index, now);
    machine::vga_out(v, 0x3CF, value, now);
}
inline void seq(machine::Vga& v, uint8_t index, uint8_t value, uint64_t now = 0) {
    machine::vga_out(v, 0x3C4, index, now);
    machine::vga_out(v, 0x3C5, value, now);
}
inline void crtc(machine::Vga& v, uint8_t index, uint8_t value, uint64_t now = 0) {
    machine::vga_out(v, 0x3D4, index, now);
    machine::vga_out(v, 0x3D5, value, now);
}
inline uint8_t crtc_read(machine::Vga& v, uint8_t index) {
    machine::vga_out(v, 0x3D4, index, 0);
    return machine::vga_in(v, 0x3D5, 0);
}
inline void attribute(machine::Vga& v, uint8_t index, uint8_t value, uint64_t now = 0) {
    machine::vga_in(v, 0x3DA, now);
    machine::vga_out(v, 0x3C0, index, now);
    machine::vga_out(v, 0x3C0, value, now);
    machine::vga_in(v, 0x3DA, now);
    machine::vga_out(v, 0x3C0, 0x20, now);
}
inline void dac(machine::Vga& v, uint8_t index, uint8_t r, uint8_t g, uint8_t b, uint64_t now = 0) {
    machine::vga_out(v, 0x3C8, index, now);
    machine::vga_out(v, 0x3C9, r, now);
    machine::vga_out(v, 0x3C9, g, now);
    machine::vga_out(v, 0x3C9, b, now);
}

// Start address as a program sets it: high byte, then low byte.
inline void start_address(machine::Vga& v, uint16_t offset, uint64_t now = 0) {
    crtc(v, 0x0C, uint8_t(offset >> 8), now);
    crtc(v, 0x0D, uint8_t(offset), now);
}

inline void set_planes(machine::Vga& v, uint16_t offset, std::array<uint8_t, 4> bytes) {
    for (int k = 0; k < 4; ++k) machine::vga_set_plane_byte(v, k, offset, bytes[k]);
}
inline std::array<uint8_t, 4> planes_at(const machine::Vga& v, uint16_t offset) {
    return {machine::vga_plane_byte(v, 0, offset), machine::vga_plane_byte(v, 1, offset),
            machine::vga_plane_byte(v, 2, offset), machine::vga_plane_byte(v, 3, offset)};
}

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

inline Rgb pixel(const machine::Picture& p, int x, int y) {
    const std::array<uint8_t, 3> c = machine::picture_colour(p, x, y);
    return {c[0], c[1], c[2]};
}

// The 8-bit value a 6-bit DAC component is shown as.
constexpr uint8_t shown(uint8_t v) { return uint8_t(v << 2 | v >> 4); }
constexpr Rgb dac_rgb(uint8_t r, uint8_t g, uint8_t b) { return {shown(r), shown(g), shown(b)}; }

// Runs the machine's frame boundaries up to and including the start of frame `frame` and asks
// for the picture, so that `shown` holds frame `frame` - 1.
inline void run_to_frame(machine::Vga& v, uint64_t frame) {
    for (uint64_t f = v.frame_start / dots_per_frame + 1; f <= frame; ++f)
        machine::vga_begin_frame(v, f * dots_per_frame);
    machine::vga_picture(v);
}

// Time at which the display portion of scan line `line` of frame `frame` has just ended.
constexpr uint64_t after_line(uint64_t frame, uint64_t line) {
    return frame * dots_per_frame + line * dots_per_line + 640;
}

}  // namespace vga_test
