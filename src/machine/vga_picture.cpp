// Making the picture one scan line at a time: the CRTC start address (as taken up for the
// frame), the row pitch of the offset register, the split at line compare, pixel values through
// the attribute controller's palette and the DAC. And keeping it cheap: frames that show what
// `shown` already holds are not made again, and none are made while pictures are not wanted.
#include <algorithm>
#include <cstring>

#include "machine/vga_internal.h"

namespace machine {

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

// Colours are kept as their r, g, b bytes in the first bytes of a word, so that one store of the
// word puts a pixel (or two) into the picture; the spare bytes are overwritten by the next store.
inline uint32_t packed(Rgb c) {
    const uint8_t bytes[4] = {c.r, c.g, c.b, 0};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

inline void put4(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 4); }
inline void put3(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 3); }
inline void put8(uint8_t* out, uint64_t v) { std::memcpy(out, &v, 8); }
inline void put6(uint8_t* out, uint64_t v) { std::memcpy(out, &v, 6); }

// Mode 13h's 256 colours.
const uint32_t* dac_colours(Vga& vga) {
    if (vga.dac_colours_built != vga.palette_changes) {
        for (unsigned i = 0; i < 256; ++i) vga.dac_colours[i] = packed(dac_colour(vga, i));
        vga.dac_colours_built = vga.palette_changes;
    }
    return vga.dac_colours.data();
}

// The 16 colours the pixel values 0..15 show, and every pair of them side by side.
void build_pixel_colours(Vga& vga) {
    if (vga.pixel_colours_built == vga.palette_changes) return;
    for (unsigned p = 0; p < 16; ++p) vga.pixel_colours[p] = packed(dac_colour(vga, attribute_index(vga, p)));
    for (unsigned q = 0; q < 256; ++q) {
        uint8_t bytes[8] = {};
        std::memcpy(bytes, &vga.pixel_colours[q >> 4], 3);
        std::memcpy(bytes + 3, &vga.pixel_colours[q & 0x0F], 3);
        std::memcpy(&vga.pair_colours[q], bytes, 8);
    }
    vga.pixel_colours_built = vga.palette_changes;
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

uint8_t* row_pointer(Picture& picture, int row) {
    return picture.rgb.data() + size_t(row) * size_t(picture.width) * 3;
}

void fill_row(Vga& vga, int row, Rgb c) {
    uint8_t* out = row_pointer(vga.drawing, row);
    const int width = vga.drawing.width;
    if (c.r == c.g && c.g == c.b) {
        std::memset(out, c.r, size_t(width) * 3);
        return;
    }
    const uint32_t v = packed(c);
    for (int x = 0; x < width - 1; ++x, out += 3) put4(out, v);
    put3(out, v);
}

// Mode 10h. The four plane bytes of an address give eight 4-bit pixel values at once; adjacent
// pairs of them index the table of two pixels' colours, four stores a byte address.
void render_planar(Vga& vga, int line, const Vga::FrameInputs& frame) {
    const int split = vga_line_compare(vga);
    const unsigned pitch = 2u * vga.crtc[0x13];
    const unsigned address = line > split ? unsigned(line - split - 1) * pitch
                                          : frame.start_address + unsigned(line) * pitch;
    build_pixel_colours(vga);
    const uint64_t* pairs = vga.pair_colours.data();
    const uint32_t* planes = vga.planes.data();
    auto eight = [&](unsigned column) {
        const uint32_t w = planes[uint16_t(address + column)];
        const uint64_t pixels = spread.table[w & 0xFF] | spread.table[w >> 8 & 0xFF] << 1 |
                                spread.table[w >> 16 & 0xFF] << 2 | spread.table[w >> 24] << 3;
        // Byte 2k: pixel 2k in the high nibble, pixel 2k + 1 in the low one.
        return pixels << 4 | pixels >> 8;
    };
    uint8_t* out = row_pointer(vga.drawing, line);
    for (unsigned column = 0; column < 79; ++column, out += 24) {
        const uint64_t q = eight(column);
        put8(out, pairs[q & 0xFF]);
        put8(out + 6, pairs[q >> 16 & 0xFF]);
        put8(out + 12, pairs[q >> 32 & 0xFF]);
        put8(out + 18, pairs[q >> 48 & 0xFF]);
    }
    const uint64_t q = eight(79);  // the row's last eight pixels: no store past its end
    put8(out, pairs[q & 0xFF]);
    put8(out + 6, pairs[q >> 16 & 0xFF]);
    put8(out + 12, pairs[q >> 32 & 0xFF]);
    put6(out + 18, pairs[q >> 48 & 0xFF]);
}

// Mode 13h: every row is shown on two scan lines; the picture row is made from the second.
// The CRTC counts doublewords: offset o is 8 x o bytes a row, the start address 4 bytes a unit.
void render_chained(Vga& vga, int line, const Vga::FrameInputs& frame) {
    if ((line & 1) == 0) return;
    const int split = vga_line_compare(vga);
    const unsigned pitch = 8u * vga.crtc[0x13];
    const int row = line / 2;
    const unsigned address = line > split ? unsigned((line - split - 1) / 2) * pitch
                                          : 4u * frame.start_address + unsigned(row) * pitch;
    const uint32_t* colours = dac_colours(vga);
    uint8_t* out = row_pointer(vga.drawing, row);
    auto at = [&](unsigned x) {
        const uint16_t a = uint16_t(address + x);
        return colours[uint8_t(vga.planes[a & 0xFFFC] >> (8 * (a & 3)))];
    };
    for (unsigned x = 0; x < 319; ++x, out += 3) put4(out, at(x));
    put3(out, at(319));
}

// Text mode: 80 cells of 9 dots from the character (plane 0) and attribute (plane 1) of each
// cell, 16 scan lines a row of cells.
void render_text(Vga& vga, int line, const Vga::FrameInputs& frame) {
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
        address = frame.start_address + unsigned(row) * pitch;
    }
    build_pixel_colours(vga);
    const uint32_t* colours = vga.pixel_colours.data();
    const bool blink_enabled = (vga.attr[0x10] & 0x08) != 0;
    const bool blink_on = (frame.number / 16) % 2 == 0;  // characters: 16 frames on, 16 off
    const bool line_graphics = (vga.attr[0x10] & 0x04) != 0;

    // The cursor: an underline over the cursor's scan lines of its cell, 8 frames on, 8 off.
    const bool cursor_shown = !(vga.crtc[0x0A] & 0x20) && (frame.number / 8) % 2 == 0 && line <= split &&
                              row == vga.cursor_row && glyph_line >= (vga.crtc[0x0A] & 0x1F) &&
                              glyph_line <= (vga.crtc[0x0B] & 0x1F);

    uint8_t* out = row_pointer(vga.drawing, line);
    for (int column = 0; column < 80; ++column) {
        const unsigned cell = (address + unsigned(column)) & 0x3FFF;
        const uint32_t word = vga.planes[cell];
        const uint8_t ch = uint8_t(word);
        const uint8_t attribute = uint8_t(word >> 8);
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
        const uint32_t pair[2] = {colours[background], colours[foreground]};
        for (int d = 8; d > 0; --d, out += 3) put4(out, pair[bits >> d & 1]);
        // The ninth dot: a full store would reach past the last cell of the row.
        if (column < 79) put4(out, pair[bits & 1]); else put3(out, pair[bits & 1]);
        out += 3;
    }
}

// Rows of `drawing` for scan lines from..to-1, copied from `shown` (the same picture so far).
void copy_shown_lines(Vga& vga, int from, int to) {
    if (vga.mode == VideoMode::chained256) {
        from = from / 2;  // rows made from the odd scan lines below `to`
        to = to / 2;
    }
    if (to <= from) return;
    const size_t row_bytes = size_t(vga.drawing.width) * 3;
    std::memcpy(row_pointer(vga.drawing, from), row_pointer(vga.shown, from), row_bytes * size_t(to - from));
}

// Makes the frame with inputs `frame` whole from the current state into `shown`.
void make_whole_frame(Vga& vga, const Vga::FrameInputs& frame) {
    vga_reset_drawing(vga);
    const int lines = vga_lines_shown(vga);
    for (int line = 0; line < lines; ++line) vga_render_line(vga, line, frame);
    if (lines < vga_picture_lines(vga.mode)) vga_blank_lines(vga, lines);
    std::swap(vga.shown, vga.drawing);
    vga.shown_uniform = true;
    vga.shown_changes = vga.changes;
    vga.shown_inputs = frame;
    ++vga.picture_serial;
}

// The inputs of the frame that ended last, as its picture would be made now.
Vga::FrameInputs ended_frame(const Vga& vga) {
    Vga::FrameInputs frame = vga.ended_inputs;
    frame.mode = vga.mode;
    return frame;
}

bool shown_is(const Vga& vga, const Vga::FrameInputs& frame) {
    return vga.shown_uniform && vga.shown_changes == vga.changes && vga.shown.width > 0 &&
           vga_same_frame_inputs(vga, vga.shown_inputs, frame);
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

void vga_render_line(Vga& vga, int line, const Vga::FrameInputs& frame) {
    if (vga.drawing.width != vga_picture_width(vga.mode)) vga_reset_drawing(vga);
    ++vga.lines_made;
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
    case VideoMode::planar16: render_planar(vga, line, frame); break;
    case VideoMode::chained256: render_chained(vga, line, frame); break;
    case VideoMode::text: render_text(vga, line, frame); break;
    }
}

void vga_start_live(Vga& vga, uint64_t now) {
    // Until now the frame was the picture `shown` holds: the lines the beam has passed are its.
    const int due = vga_lines_due(vga, now);
    copy_shown_lines(vga, 0, due);
    vga.lines_drawn = due;
    vga.making = Vga::Making::live;
    vga_schedule(vga);
}

Vga::FrameInputs vga_frame_inputs(const Vga& vga, uint64_t number) {
    return Vga::FrameInputs{vga.frame_start_address, vga.mode, number};
}

// In text mode the blink phases count where they can be seen: the cursor's when the cursor is
// enabled, the characters' when the attribute's bit 7 means blinking.
bool vga_same_frame_inputs(const Vga& vga, const Vga::FrameInputs& a, const Vga::FrameInputs& b) {
    if (a.start_address != b.start_address || a.mode != b.mode) return false;
    if (a.mode != VideoMode::text) return true;
    if (!(vga.crtc[0x0A] & 0x20) && (a.number / 8) % 2 != (b.number / 8) % 2) return false;
    if ((vga.attr[0x10] & 0x08) && (a.number / 16) % 2 != (b.number / 16) % 2) return false;
    return true;
}

void vga_choose_making(Vga& vga) {
    if (!vga.pictures_wanted)
        vga.making = Vga::Making::off;
    else if (shown_is(vga, vga.frame_inputs))
        vga.making = Vga::Making::copy;
    else
        vga.making = Vga::Making::live;
}

// `shown` is not current only while frames are off (vga_begin_frame makes the last one before
// a frame that is to be made begins), so `drawing` is free to make it in.
const Picture& vga_picture(Vga& vga) {
    if (vga.shown_current) return vga.shown;
    vga.shown_current = true;
    const Vga::FrameInputs frame = ended_frame(vga);
    if (!shown_is(vga, frame)) make_whole_frame(vga, frame);
    return vga.shown;
}

uint64_t vga_picture_serial(const Vga& vga) {
    if (vga.shown_current || shown_is(vga, ended_frame(vga))) return vga.picture_serial;
    return vga.picture_serial + 1;  // the picture vga_picture will make
}

void vga_set_pictures_wanted(Vga& vga, bool wanted, uint64_t now) {
    if (wanted == vga.pictures_wanted) return;
    vga.pictures_wanted = wanted;
    if (!wanted) {
        vga.making = Vga::Making::off;  // what was made of the frame so far is dropped
    } else if (vga_lines_due(vga, now) == 0) {
        vga_picture(vga);
        vga.lines_drawn = 0;
        vga_reset_drawing(vga);
        vga_choose_making(vga);
    }
    vga_schedule(vga);
}

}  // namespace machine
