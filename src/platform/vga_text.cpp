// The text screen at B800h: character and attribute bytes (kept in planes 0 and 1, one cell per
// plane address, as the VGA's odd/even addressing stores them), the BIOS cursor and teletype.
#include "platform/vga_internal.h"

namespace pc {

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr uint8_t blank_attribute = 0x07;

void put_cell(Vga& vga, int row, int column, uint8_t ch, uint8_t attribute) {
    const unsigned cell = unsigned(row * columns + column);
    vga.planes[0][cell] = ch;
    vga.planes[1][cell] = attribute;
}

void scroll_up(Vga& vga) {
    for (int i = 0; i < (rows - 1) * columns; ++i) {
        vga.planes[0][i] = vga.planes[0][i + columns];
        vga.planes[1][i] = vga.planes[1][i + columns];
    }
    for (int c = 0; c < columns; ++c) put_cell(vga, rows - 1, c, ' ', blank_attribute);
}

void update_cursor_registers(Vga& vga) {
    const unsigned location = unsigned(vga.cursor_row * columns + vga.cursor_column);
    vga.crtc[0x0E] = uint8_t(location >> 8);
    vga.crtc[0x0F] = uint8_t(location);
}

}  // namespace

uint8_t vga_text_read(Vga& vga, uint16_t offset) {
    if (vga.mode != VideoMode::text) return 0xFF;  // B800h is not decoded in graphics modes
    const unsigned o = offset & 0x7FFF;
    return vga.planes[o & 1][o >> 1];
}

void vga_text_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) {
    if (vga.mode != VideoMode::text) return;
    if (now >= vga.next_due) vga_catch_up(vga, now);
    const unsigned o = offset & 0x7FFF;
    vga.planes[o & 1][o >> 1] = value;
}

void vga_set_cursor(Vga& vga, uint8_t row, uint8_t column, uint64_t now) {
    vga_catch_up(vga, now);
    vga.cursor_row = row;
    vga.cursor_column = column;
    update_cursor_registers(vga);
}

void vga_teletype(Vga& vga, uint8_t ch, uint64_t now) {
    if (vga.mode != VideoMode::text) return;  // the BIOS's graphics-mode teletype is not needed
    vga_catch_up(vga, now);
    int row = vga.cursor_row < rows ? vga.cursor_row : rows - 1;
    int column = vga.cursor_column < columns ? vga.cursor_column : columns - 1;
    switch (ch) {
    case 0x07: break;  // the bell: sounded by the caller
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        put_cell(vga, row, column, ch, blank_attribute);
        if (++column == columns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row == rows) {
        scroll_up(vga);
        row = rows - 1;
    }
    vga.cursor_row = uint8_t(row);
    vga.cursor_column = uint8_t(column);
    update_cursor_registers(vga);
}

}  // namespace pc
