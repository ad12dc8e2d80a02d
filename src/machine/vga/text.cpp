// The text screen at B800h: character and attribute bytes (kept in planes 0 and 1, one cell per
// plane address, as the VGA's odd/even addressing stores them), and the BIOS cursor. The
// teletype is in bios/teletype.cpp.
#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

constexpr int columns = 80;

void update_cursor_registers(Vga& vga) {
    const unsigned location = unsigned(vga.cursor_row * columns + vga.cursor_column);
    vga.crtc[0x0E] = uint8_t(location >> 8);
    vga.crtc[0x0F] = uint8_t(location);
}

}  // namespace

uint8_t vga_text_read(Vga& vga, uint16_t offset) {
    if (vga.mode != VideoMode::text) return 0xFF;  // B800h is not decoded in graphics modes
    const unsigned o = offset & 0x7FFF;
    return vga_plane_byte(vga, int(o & 1), o >> 1);
}

void vga_text_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) {
    if (vga.mode != VideoMode::text) return;
    const unsigned o = offset & 0x7FFF;
    if (vga_plane_byte(vga, int(o & 1), o >> 1) == value) return;
    vga_catch_up(vga, now);
    vga_changing(vga, now);
    vga_set_plane_byte(vga, int(o & 1), o >> 1, value);
}

void vga_set_cursor(Vga& vga, uint8_t row, uint8_t column, uint64_t now) {
    vga_catch_up(vga, now);
    if (row != vga.cursor_row || column != vga.cursor_column) vga_changing(vga, now);
    vga.cursor_row = row;
    vga.cursor_column = column;
    update_cursor_registers(vga);
}

}  // namespace machine
