// The PC's I/O ports the program talks to, and the registers behind the VGA's index ports. A
// 16-bit write to an index port sets the index (low byte) and the register (high byte) at once:
// machine::out16(port::graphics_index, indexed(graphics::bit_mask, 0xFF)) writes 0xFF08.
#pragma once

#include <cstdint>

namespace vorx {

namespace port {
constexpr uint16_t pic_command = 0x20;
constexpr uint16_t pic_mask = 0x21;
constexpr uint16_t keyboard_data = 0x60;
constexpr uint16_t keyboard_control = 0x61;
constexpr uint16_t attribute = 0x3C0;  // index and data by turns; reading input_status resets it to index
constexpr uint16_t sequencer_index = 0x3C4;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t graphics_index = 0x3CE;
constexpr uint16_t graphics_data = 0x3CF;
constexpr uint16_t crtc_index = 0x3D4;
constexpr uint16_t crtc_data = 0x3D5;
constexpr uint16_t input_status = 0x3DA;
}  // namespace port

namespace sequencer {
constexpr uint8_t map_mask = 0x02;
}

namespace graphics {
constexpr uint8_t set_reset = 0x00;
constexpr uint8_t enable_set_reset = 0x01;
constexpr uint8_t mode = 0x05;
constexpr uint8_t bit_mask = 0x08;
}  // namespace graphics

namespace crtc {
constexpr uint8_t overflow = 0x07;
constexpr uint8_t max_scan_line = 0x09;
constexpr uint8_t start_high = 0x0C;
constexpr uint8_t start_low = 0x0D;
constexpr uint8_t offset = 0x13;
constexpr uint8_t line_compare = 0x18;
}  // namespace crtc

// Bits of port::input_status.
namespace status {
constexpr uint8_t display_disabled = 0x01;
constexpr uint8_t vertical_retrace = 0x08;
}  // namespace status

// The word for a 16-bit write to an index port.
constexpr uint16_t indexed(uint8_t index, uint8_t value) { return uint16_t(value << 8 | index); }

}  // namespace vorx
