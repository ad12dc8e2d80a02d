// The adapter in mode 10h reprogrammed for a virtual screen of 160-byte rows: mode changes,
// retrace waits, attribute set-up, write-mode selection, pixel plots, the CRTC settings and the
// latch copies that move pictures inside video memory.
//
// Register conventions kept between operations: every copy selects write mode 1 itself; the
// pixel plots rely on their caller having selected write mode 2; the sequencer map mask stays
// on all four planes (only the section-picture blit changes it, and its caller restores it);
// the data rotate register is never written.
#include "program/display/display.h"

#include "machine/machine.h"
#include "program/ports.h"

namespace vorx {

namespace {

// Moves n bytes inside video memory in ascending order: each read loads the four latches, each
// write (of any value) stores them. Only meaningful in write mode 1.
void copy_video_bytes(uint16_t from, uint16_t to, uint16_t n) { machine::video_latch_copy(from, to, n); }

void bios_set_mode(uint16_t ax) {
    machine::Registers regs;
    regs.ax = ax;
    machine::interrupt(0x10, regs);
}

void plot_pixel(uint16_t base, uint16_t x, uint16_t y, uint16_t pitch, uint8_t colour) {
    machine::out8(port::graphics_index, graphics::bit_mask);
    machine::out8(port::graphics_data, uint8_t(0x80 >> (x & 7)));
    uint16_t offset = uint16_t(base + pitch * y + (x >> 3));
    machine::video_read(offset);
    machine::video_write(offset, colour);
}

}  // namespace

void set_graphics_mode() { bios_set_mode(0x0010); }

void set_text_mode() { bios_set_mode(0x0003); }

void wait_vertical_retrace() {
    while ((machine::in8(port::input_status) & status::vertical_retrace) == 0) {}
    while ((machine::in8(port::input_status) & status::vertical_retrace) != 0) {}
}

void wait_scan_lines(uint16_t n) {
    // The counter is decremented before it is tested, so 0 stands for 65536 periods.
    uint16_t left = n;
    do {
        while ((machine::in8(port::input_status) & status::display_disabled) == 0) {}
        while ((machine::in8(port::input_status) & status::display_disabled) != 0) {}
    } while (--left != 0);
}

void set_attribute_register(uint8_t index, uint8_t value) {
    machine::in8(port::input_status);  // resets the flip-flop: the next write is an index
    machine::out8(port::attribute, index);
    machine::out8(port::attribute, value);
    machine::in8(port::input_status);
    machine::out8(port::attribute, 0x20);  // palette address source on: the screen shows again
}

void set_identity_attributes() {
    for (uint8_t i = 0; i < 16; ++i) set_attribute_register(i, i);
}

void select_write_mode_0() { machine::out16(port::graphics_index, indexed(graphics::mode, 0)); }

void select_write_mode_1() { machine::out16(port::graphics_index, indexed(graphics::mode, 1)); }

void select_write_mode_2() {
    machine::out8(port::graphics_index, graphics::mode);
    uint8_t mode = machine::in8(port::graphics_data);
    machine::out8(port::graphics_data, uint8_t((mode & 0xFC) | 0x02));
}

void select_write_mode_3() { machine::out16(port::graphics_index, indexed(graphics::mode, 3)); }

void plot_pixel_80(uint16_t base, uint16_t x, uint16_t y, uint8_t colour) { plot_pixel(base, x, y, 80, colour); }

void plot_pixel_160(uint16_t base, uint16_t x, uint16_t y, uint8_t colour) { plot_pixel(base, x, y, 160, colour); }

void set_row_pitch(uint16_t width) {
    // Only the low byte counts: start-up passes 0xFFA0 for 160 bytes.
    machine::out16(port::crtc_index, indexed(crtc::offset, uint8_t((width & 0xFF) >> 1)));
}

void set_line_compare(uint16_t line) {
    machine::out8(port::crtc_index, crtc::overflow);
    uint8_t overflow = machine::in8(port::crtc_data);
    machine::out8(port::crtc_index, crtc::max_scan_line);
    uint8_t max_scan_line = machine::in8(port::crtc_data);
    machine::out8(port::crtc_index, crtc::line_compare);
    machine::out8(port::crtc_data, uint8_t(line & 0xFF));
    machine::out8(port::crtc_index, crtc::overflow);
    machine::out8(port::crtc_data, uint8_t((overflow & 0xEF) | (((line >> 8) & 1) << 4)));
    machine::out8(port::crtc_index, crtc::max_scan_line);
    machine::out8(port::crtc_data, uint8_t((max_scan_line & 0xBF) | (((line >> 9) & 1) << 6)));
}

void set_start_address(uint16_t offset) {
    machine::out16(port::crtc_index, indexed(crtc::start_high, uint8_t(offset >> 8)));
    machine::out16(port::crtc_index, indexed(crtc::start_low, uint8_t(offset & 0xFF)));
}

void copy_logo(uint16_t p) {
    select_write_mode_1();
    for (uint16_t r = 0; r < 27; ++r)
        copy_video_bytes(uint16_t(logo_store + 80 * r), uint16_t(logo_band + p + 160 * r), 80);
}

void fill_slot_background(uint16_t slot) {
    select_write_mode_1();
    uint16_t d = uint16_t(page_area + 40 * slot);
    // Rows 0..199 of the background, two to each row of the folded store, left half first.
    for (uint16_t r = 0; r < 100; ++r) {
        copy_video_bytes(uint16_t(80 + 160 * r), uint16_t(d + 320 * r), 40);
        copy_video_bytes(uint16_t(120 + 160 * r), uint16_t(d + 320 * r + 160), 40);
    }
    // Rows 200..218 from the tail.
    for (uint16_t t = 0; t < 19; ++t)
        copy_video_bytes(uint16_t(background_tail + 40 * t), uint16_t(d + 32000 + 160 * t), 40);
}

void copy_slot_pair(uint16_t from, uint16_t to) {
    select_write_mode_1();
    for (uint16_t r = 0; r < 220; ++r)
        copy_video_bytes(uint16_t(page_area + from + 160 * r), uint16_t(page_area + to + 160 * r), 80);
}

namespace {
uint16_t highlight_origin(uint16_t column, uint16_t line) {
    return uint16_t(1920 * (line + 11) + column);  // video row 132 + 12 x line
}
}  // namespace

void save_highlight_background(uint16_t column, uint16_t line) {
    select_write_mode_1();
    uint16_t s = highlight_origin(column, line);
    for (uint16_t r = 0; r < 16; ++r) copy_video_bytes(uint16_t(s + 160 * r), uint16_t(highlight_save + 38 * r), 38);
}

void restore_highlight_background(uint16_t column, uint16_t line) {
    select_write_mode_1();
    uint16_t s = highlight_origin(column, line);
    for (uint16_t r = 0; r < 16; ++r) copy_video_bytes(uint16_t(highlight_save + 38 * r), uint16_t(s + 160 * r), 38);
}

}  // namespace vorx
