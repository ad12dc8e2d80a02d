// Making the picture one scan line at a time: the CRTC start address (as taken up for the
// frame), the row pitch of the offset register, the split at line compare, pixel values through
// the attribute controller's palette and the DAC.
#include <cstring>

#include "platform/vga_internal.h"

namespace pc {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

inline uint8_t to8(uint8_t v) { return uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4); }

inline Rgb dac_colour(const Vga& vga, unsigned index) {
    index &= vga.dac_mask;
    return Rgb{to8(vga.dac[index * 3]), to8(vga.dac[index * 3 + 1]), to8(vga.dac[index * 3 + 2])};
}

// The attribute controller's path from a 4-bit pixel value to a DAC index: colour plane enable,
// the palette register, then bits 4-5 from colour select when mode control bit 7 asks for it
// and bits 6-7 from colour select always.
inline unsigned attribute_index(const Vga& vga, unsigned pixel) {
    pixel &= vga.attr[0x12] & 0x0F;
    unsigned v = vga.attr[pixel] & 0x3F;
    const uint8_t select = vga.attr[0x14];
    if (vga.attr[0x10] & 0x80) v = (v & 0x0F) | (select & 0x03) << 4;
    return v | (select & 0x0C) << 4;
}

// The 16 colours the pixel values 0..15 show at this moment.
void sixteen_colours(const Vga& vga, Rgb out[16]) {
    for (unsigned p = 0; p < 16; ++p) out[p] = dac_colour(vga, attribute_index(vga, p));
}

// Palette address source clear: the palette is cut off from the display, which shows the
// overscan colour across the line.
bool blanked(const Vga& vga) { return (vga.attr_index & 0x20) == 0; }

// Eight pixel values from the four plane bytes of one address: byte j of the result is the
// value of pixel j (leftmost first).
struct Spread {
    uint64_t table[256];
    constexpr Spread() : table{} {
        for (int b = 0; b < 256; ++b) {
            uint64_t v = 0;
            for (int j = 0; j < 8; ++j) {
                if (b >> (7 - j) & 1) v |= uint64_t(1) << (8 * j);
            }
            table[b] = v;
        }
    }
};
constexpr Spread spread{};

uint8_t* row_pointer(Vga& vga, int row) {
    return vga.drawing.rgb.data() + size_t(row) * size_t(vga.drawing.width) * 3;
}

void fill_row(Vga& vga, int row, Rgb c) {
    uint8_t* out = row_pointer(vga, row);
    for (int x = 0; x < vga.drawing.width; ++x, out += 3) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}

void render_planar(Vga& vga, int line) {
    const int split = vga_line_compare(vga);
    const unsigned pitch = 2u * vga.crtc[0x13];
    unsigned address = line > split ? unsigned(line - split - 1) * pitch
                                    : vga.frame_start_address + unsigned(line) * pitch;
    Rgb colours[16];
    sixteen_colours(vga, colours);
    uint8_t* out = row_pointer(vga, line);
    for (int column = 0; column < 80; ++column, ++address) {
        const uint16_t a = uint16_t(address);
        uint64_t pixels = spread.table[vga.planes[0][a]] | spread.table[vga.planes[1][a]] << 1 |
                          spread.table[vga.planes[2][a]] << 2 | spread.table[vga.planes[3][a]] << 3;
        for (int j = 0; j < 8; ++j, out += 3) {
            const Rgb c = colours[pixels >> (8 * j) & 0x0F];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
}

// Mode 13h: every row is shown on two scan lines; the picture row is made from the second.
// The CRTC counts doublewords: offset o is 8 x o bytes a row, the start address 4 bytes a unit.
void render_chained(Vga& vga, int line) {
    if ((line & 1) == 0) return;
    const int split = vga_line_compare(vga);
    const unsigned pitch = 8u * vga.crtc[0x13];
    const int row = line / 2;
    unsigned address = line > split ? unsigned((line - split - 1) / 2) * pitch
                                    : 4u * vga.frame_start_address + unsigned(row) * pitch;
    Rgb colours[256];
    for (unsigned i = 0; i < 256; ++i) colours[i] = dac_colour(vga, i);
    uint8_t* out = row_pointer(vga, row);
    for (int x = 0; x < 320; ++x, ++address, out += 3) {
        const uint16_t a = uint16_t(address);
        const Rgb c = colours[vga.planes[a & 3][a & 0xFFFC]];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}

// Text mode: 80 cells of 9 dots from the character (plane 0) and attribute (plane 1) of each
// cell, 16 scan lines a row of cells.
void render_text(Vga& vga, int line) {
    const int cell_lines = (vga.crtc[0x09] & 0x1F) + 1;
    const int split = vga_line_compare(vga);
    int row, glyph_line;
    unsigned address;
    const unsigned pitch = 2u * vga.crtc[0x13];  // cells a row
    if (line > split) {
        const int l = line - split - 1;
        row = l / cell_lines;
        glyph_line = l % cell_lines;
        address = unsigned(row) * pitch;
    } else {
        row = line / cell_lines;
        glyph_line = line % cell_lines;
        address = vga.frame_start_address + unsigned(row) * pitch;
    }
    Rgb colours[16];
    sixteen_colours(vga, colours);
    const uint64_t frame = vga.frame_start / dots_per_frame;
    const bool blink_enabled = (vga.attr[0x10] & 0x08) != 0;
    const bool blink_on = (frame / 16) % 2 == 0;  // characters: 16 frames on, 16 off
    const bool line_graphics = (vga.attr[0x10] & 0x04) != 0;

    // The cursor: an underline over the cursor's scan lines of its cell, 8 frames on, 8 off.
    const bool cursor_shown = !(vga.crtc[0x0A] & 0x20) && (frame / 8) % 2 == 0 && line <= split &&
                              row == vga.cursor_row && glyph_line >= (vga.crtc[0x0A] & 0x1F) &&
                              glyph_line <= (vga.crtc[0x0B] & 0x1F);

    uint8_t* out = row_pointer(vga, line);
    for (int column = 0; column < 80; ++column) {
        const unsigned cell = (address + unsigned(column)) & 0x3FFF;
        const uint8_t ch = vga.planes[0][cell];
        const uint8_t attribute = vga.planes[1][cell];
        unsigned foreground = attribute & 0x0F;
        unsigned background = attribute >> 4;
        if (blink_enabled) {
            background &= 0x07;
            if ((attribute & 0x80) && !blink_on) foreground = background;
        }
        unsigned bits = glyph_line < 16 ? text_font_8x16[ch][glyph_line] : 0;
        bits <<= 1;  // the ninth dot
        if (line_graphics && ch >= 0xC0 && ch <= 0xDF) bits |= bits >> 1 & 1;
        if (cursor_shown && column == vga.cursor_column) bits = 0x1FF;
        const Rgb fg = colours[foreground];
        const Rgb bg = colours[background];
        for (int d = 8; d >= 0; --d, out += 3) {
            const Rgb c = (bits >> d & 1) ? fg : bg;
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
}

}  // namespace

void vga_reset_drawing(Vga& vga) {
    const int w = vga_picture_width(vga.mode);
    const int h = vga_picture_height(vga.mode);
    if (vga.drawing.width == w && vga.drawing.height == h) return;  // every row is made anew
    vga.drawing.width = w;
    vga.drawing.height = h;
    vga.drawing.rgb.assign(size_t(w) * size_t(h) * 3, 0);
}

void vga_blank_lines(Vga& vga, int from) {
    const int lines = vga_picture_lines(vga.mode);
    for (int line = from; line < lines; ++line) {
        if (vga.mode == VideoMode::chained256) {
            if (line & 1) fill_row(vga, line / 2, Rgb{0, 0, 0});
        } else {
            fill_row(vga, line, Rgb{0, 0, 0});
        }
    }
}

void vga_render_line(Vga& vga, int line) {
    if (vga.drawing.width != vga_picture_width(vga.mode)) vga_reset_drawing(vga);
    const int row = vga.mode == VideoMode::chained256 ? line / 2 : line;
    if (vga.seq[1] & 0x20) {  // screen off (clocking mode bit 5): no video at all
        fill_row(vga, row, Rgb{0, 0, 0});
        return;
    }
    if (blanked(vga)) {
        fill_row(vga, row, dac_colour(vga, vga.attr[0x11]));
        return;
    }
    switch (vga.mode) {
    case VideoMode::planar16: render_planar(vga, line); break;
    case VideoMode::chained256: render_chained(vga, line); break;
    case VideoMode::text: render_text(vga, line); break;
    }
}

}  // namespace pc
