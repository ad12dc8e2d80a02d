// The video BIOS's teletype (int 10h AH = 0Eh) in every mode: the character at the BIOS cursor,
// the cursor moved on, the screen scrolled up at the bottom. The BIOS draws as any program
// would, through the adapter's registers and video memory (vga_out, vga_read, vga_write), so
// what it leaves behind in the registers and latches is what a program sees afterwards.
//
// Its idea of the screen is the mode set's: 25 rows of 80 columns (40 in mode 13h), page 0 at
// the start of video memory. It knows nothing of what a program changed since (row pitch, start
// address, split line): in mode 10h, text row r, column c, glyph row y is always the byte
// (14 r + y) * 80 + c.
//
// Control characters: BEL draws nothing (the caller sounds it), BS moves one column left
// unless at column 0, CR to column 0, LF one row down; every other byte, TAB included, is a
// glyph. After the last column the cursor goes to the start of the next row; below row 24 the
// screen scrolls up one row and the cursor stays on row 24.
#include "machine/bios/bios_fonts.h"
#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

constexpr int rows = 25;
constexpr int text_columns = 80;
constexpr int planar_columns = 80;
constexpr int planar_cell_height = 14;
constexpr int planar_row_bytes = planar_columns * planar_cell_height;  // one text row: 1120 bytes
constexpr int chained_columns = 40;
constexpr int chained_width = 320;
constexpr int chained_cell = 8;
constexpr int chained_row_bytes = chained_width * chained_cell;  // one text row: 2560 bytes

int columns_of(VideoMode mode) {
    return mode == VideoMode::chained256 ? chained_columns
           : mode == VideoMode::planar16 ? planar_columns
                                         : text_columns;
}

// --- Text mode ---------------------------------------------------------------------------
// The character goes into the cell and its attribute stays as it was. A scroll fills the new
// bottom row with blanks in the attribute of the cell under the cursor.

uint16_t text_cell(int row, int column) { return uint16_t((row * text_columns + column) * 2); }

void text_glyph(Vga& vga, int row, int column, uint8_t ch, uint64_t now) {
    vga_text_write(vga, text_cell(row, column), ch, now);
}

void text_scroll(Vga& vga, int cursor_column, uint64_t now) {
    const uint8_t fill = vga_text_read(vga, uint16_t(text_cell(rows - 1, cursor_column) + 1));
    const int row_bytes = text_columns * 2;
    for (int i = 0; i < (rows - 1) * row_bytes; ++i)
        vga_text_write(vga, uint16_t(i), vga_text_read(vga, uint16_t(i + row_bytes)), now);
    for (int c = 0; c < text_columns; ++c) {
        vga_text_write(vga, text_cell(rows - 1, c), ' ', now);
        vga_text_write(vga, uint16_t(text_cell(rows - 1, c) + 1), fill, now);
    }
}

// --- Mode 10h ----------------------------------------------------------------------------
// Colour: bits 0..3 the foreground; with bit 7 set the glyph is XORed into the cell, otherwise
// the cell is cleared to colour 0 first. The glyph is written in write mode 0 with the CPU's
// bytes (enable set/reset off), selecting planes through the map mask.
//
// What the BIOS leaves behind: the registers it programs at the mode set's values, not at the
// ones it found (a BIOS assumes and restores the defaults, the way the EGA's write-only
// registers made it work): map mask 0Fh, enable set/reset 0, data rotate 0 (no rotation,
// replace), bit mask FFh, mode register 0 (write mode 0, read mode 0); the sequencer index left
// at 2 and the graphics controller index at 8. Set/reset, colour compare, colour don't care and
// read map select are not touched. The latches hold what the last read loaded (a scroll or an
// XOR glyph), otherwise they are as they were. A program that selects its write mode, bit mask
// and set/reset before it draws, as every drawing operation of the reader does, draws
// correctly after a message.

void seq_register(Vga& vga, uint8_t index, uint8_t value, uint64_t now) {
    vga_out(vga, 0x3C4, index, now);
    vga_out(vga, 0x3C5, value, now);
}

void gc_register(Vga& vga, uint8_t index, uint8_t value, uint64_t now) {
    vga_out(vga, 0x3CE, index, now);
    vga_out(vga, 0x3CF, value, now);
}

void planar_defaults(Vga& vga, uint64_t now) {
    seq_register(vga, 0x02, 0x0F, now);  // map mask: all planes
    gc_register(vga, 0x01, 0x00, now);   // enable set/reset: off
    gc_register(vga, 0x03, 0x00, now);   // data rotate: none, replace
    gc_register(vga, 0x05, 0x00, now);   // write mode 0, read mode 0
    gc_register(vga, 0x08, 0xFF, now);   // bit mask: all pixels
}

uint16_t planar_byte(int row, int column, int y) {
    return uint16_t((row * planar_cell_height + y) * planar_columns + column);
}

void planar_glyph(Vga& vga, int row, int column, uint8_t ch, uint8_t colour, uint64_t now) {
    const unsigned char* glyph = bios_font_8x14[ch];
    const bool xor_glyph = (colour & 0x80) != 0;
    planar_defaults(vga, now);
    if (xor_glyph) {
        gc_register(vga, 0x03, 0x18, now);  // function: XOR with the latches
    } else {
        for (int y = 0; y < planar_cell_height; ++y) vga_write(vga, planar_byte(row, column, y), 0x00, now);
    }
    seq_register(vga, 0x02, uint8_t(colour & 0x0F), now);  // map mask: the colour's planes
    for (int y = 0; y < planar_cell_height; ++y) {
        const uint16_t at = planar_byte(row, column, y);
        if (xor_glyph) vga_read(vga, at, now);
        vga_write(vga, at, glyph[y], now);
    }
    planar_defaults(vga, now);
}

// The rows move up by latch copies (write mode 1), the bottom row is cleared to colour 0.
void planar_scroll(Vga& vga, uint64_t now) {
    planar_defaults(vga, now);
    gc_register(vga, 0x05, 0x01, now);
    for (int i = 0; i < (rows - 1) * planar_row_bytes; ++i) {
        vga_read(vga, uint16_t(i + planar_row_bytes), now);
        vga_write(vga, uint16_t(i), 0, now);
    }
    gc_register(vga, 0x05, 0x00, now);
    for (int i = (rows - 1) * planar_row_bytes; i < rows * planar_row_bytes; ++i)
        vga_write(vga, uint16_t(i), 0x00, now);
    planar_defaults(vga, now);
}

// --- Mode 13h ----------------------------------------------------------------------------
// One byte a pixel through chain-4: the glyph's dots in the colour (all 8 bits of it; there
// is no XOR in this mode), the rest of the cell 0. The BIOS programs no register here: its
// bytes go through the adapter as it stands.

void chained_glyph(Vga& vga, int row, int column, uint8_t ch, uint8_t colour, uint64_t now) {
    const unsigned char* glyph = bios_font_8x8[ch];
    for (int y = 0; y < chained_cell; ++y) {
        const int line = (row * chained_cell + y) * chained_width + column * chained_cell;
        for (int x = 0; x < chained_cell; ++x)
            vga_write(vga, uint16_t(line + x), (glyph[y] >> (7 - x) & 1) ? colour : 0x00, now);
    }
}

void chained_scroll(Vga& vga, uint64_t now) {
    for (int i = 0; i < (rows - 1) * chained_row_bytes; ++i)
        vga_write(vga, uint16_t(i), vga_read(vga, uint16_t(i + chained_row_bytes), now), now);
    for (int i = (rows - 1) * chained_row_bytes; i < rows * chained_row_bytes; ++i)
        vga_write(vga, uint16_t(i), 0x00, now);
}

void draw_glyph(Vga& vga, int row, int column, uint8_t ch, uint8_t colour, uint64_t now) {
    switch (vga.mode) {
    case VideoMode::text:
        text_glyph(vga, row, column, ch, now);
        break;
    case VideoMode::planar16:
        planar_glyph(vga, row, column, ch, colour, now);
        break;
    case VideoMode::chained256:
        chained_glyph(vga, row, column, ch, colour, now);
        break;
    }
}

void scroll_up(Vga& vga, int cursor_column, uint64_t now) {
    switch (vga.mode) {
    case VideoMode::text:
        text_scroll(vga, cursor_column, now);
        break;
    case VideoMode::planar16:
        planar_scroll(vga, now);
        break;
    case VideoMode::chained256:
        chained_scroll(vga, now);
        break;
    }
}

}  // namespace

void vga_teletype(Vga& vga, uint8_t ch, uint64_t now, uint8_t colour) {
    vga_catch_up(vga, now);
    const int columns = columns_of(vga.mode);
    int row = vga.cursor_row < rows ? vga.cursor_row : rows - 1;
    int column = vga.cursor_column < columns ? vga.cursor_column : columns - 1;
    switch (ch) {
    case 0x07:
        break;  // the bell: sounded by the caller
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x0D:
        column = 0;
        break;
    case 0x0A:
        ++row;
        break;
    default:
        draw_glyph(vga, row, column, ch, colour, now);
        if (++column == columns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row == rows) {
        scroll_up(vga, column, now);
        row = rows - 1;
    }
    vga_set_cursor(vga, uint8_t(row), uint8_t(column), now);
}

}  // namespace machine
