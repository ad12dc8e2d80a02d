// Making the picture one scan line at a time: the CRTC start address (as taken up for the
// frame), the row pitch of the offset register, the split at line compare, pixel values as
// colour indices; and the colours they show (attribute controller and DAC), noted as palettes
// for the rows they held over. Lines are made only when something they show is about to change
// or when a picture is asked for; a frame whose picture `shown` already is, is not made again.
#include <algorithm>
#include <cstring>

#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

inline uint8_t to8(uint8_t v) { return uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4); }

void put_dac(const Vga& vga, unsigned index, uint8_t* out) {
    index &= vga.dac_mask;
    for (int c = 0; c < 3; ++c) out[c] = to8(vga.dac[index * 3 + unsigned(c)]);
}

// The attribute controller's path from a 4-bit pixel value to a DAC index: colour plane enable,
// the palette register, then bits 4-5 from colour select when mode control bit 7 asks for it
// and bits 6-7 from colour select always.
unsigned attribute_index(const Vga& vga, unsigned pixel) {
    pixel &= vga.attr[0x12] & 0x0F;
    unsigned v = vga.attr[pixel] & 0x3F;
    const uint8_t select = vga.attr[0x14];
    if (vga.attr[0x10] & 0x80) v = (v & 0x0F) | (select & 0x03) << 4;
    return v | (select & 0x0C) << 4;
}

int colour_count(VideoMode mode) { return mode == VideoMode::chained256 ? 256 : 16; }

// The colours the indices show now. Screen off (clocking mode bit 5): no video at all. Palette
// address source clear: the palette is cut off from the display, which shows the overscan colour
// across the line.
void current_colours(const Vga& vga, std::array<uint8_t, 768>& rgb) {
    const int count = colour_count(vga.mode);
    if ((vga.seq[1] & 0x20) || (vga.attr_index & 0x20) == 0) {
        uint8_t c[3] = {0, 0, 0};
        if (!(vga.seq[1] & 0x20)) put_dac(vga, vga.attr[0x11], c);
        for (int i = 0; i < count; ++i) std::memcpy(&rgb[size_t(i) * 3], c, 3);
    } else if (vga.mode == VideoMode::chained256) {
        for (unsigned i = 0; i < 256; ++i) put_dac(vga, i, &rgb[i * 3]);
    } else {
        for (unsigned p = 0; p < 16; ++p) put_dac(vga, attribute_index(vga, p), &rgb[p * 3]);
    }
}

// Rows of the picture the beam has made by the time `lines` scan lines are done.
int rows_of(VideoMode mode, int lines) { return mode == VideoMode::chained256 ? lines / 2 : lines; }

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

uint8_t* row_pointer(Picture& picture, int row) { return picture.pixels.data() + size_t(row) * size_t(picture.width); }

// Mode 10h: the four plane bytes of an address give its eight 4-bit pixel values at once.
void render_planar(const Vga& vga, Picture& into, int line, const Vga::FrameInputs& frame) {
    const int split = vga_line_compare(vga);
    const unsigned pitch = 2u * vga.crtc[0x13];
    const unsigned address =
        line > split ? unsigned(line - split - 1) * pitch : frame.start_address + unsigned(line) * pitch;
    const uint32_t* planes = vga.planes.data();
    uint8_t* out = row_pointer(into, line);
    for (unsigned column = 0; column < 80; ++column, out += 8) {
        const uint32_t w = planes[uint16_t(address + column)];
        const uint64_t pixels = spread.table[w & 0xFF] | spread.table[w >> 8 & 0xFF] << 1 |
                                spread.table[w >> 16 & 0xFF] << 2 | spread.table[w >> 24] << 3;
        std::memcpy(out, &pixels, 8);
    }
}

// Mode 13h: every row is shown on two scan lines; the picture row is made from the second.
// The CRTC counts doublewords: offset o is 8 x o bytes a row, the start address 4 bytes a unit.
void render_chained(const Vga& vga, Picture& into, int line, const Vga::FrameInputs& frame) {
    if ((line & 1) == 0) return;
    const int split = vga_line_compare(vga);
    const unsigned pitch = 8u * vga.crtc[0x13];
    const int row = line / 2;
    const unsigned address =
        line > split ? unsigned((line - split - 1) / 2) * pitch : 4u * frame.start_address + unsigned(row) * pitch;
    uint8_t* out = row_pointer(into, row);
    if ((address & 3) == 0) {
        // Four pixels an address: planes 0..3 of its word.
        for (unsigned x = 0; x < 320; x += 4) {
            const uint32_t w = vga.planes[uint16_t(address + x)];
            for (unsigned k = 0; k < 4; ++k) out[x + k] = uint8_t(w >> (8 * k));
        }
        return;
    }
    for (unsigned x = 0; x < 320; ++x) {
        const uint16_t a = uint16_t(address + x);
        out[x] = uint8_t(vga.planes[a & 0xFFFC] >> (8 * (a & 3)));
    }
}

// Text mode: 80 cells of 9 dots from the character (plane 0) and attribute (plane 1) of each
// cell, 16 scan lines a row of cells.
void render_text(const Vga& vga, Picture& into, int line, const Vga::FrameInputs& frame) {
    const int cell_lines = (vga.crtc[0x09] & 0x1F) + 1;
    const int split = vga_line_compare(vga);
    const int l = line > split ? line - split - 1 : line;
    const int row = l / cell_lines;
    const int glyph_line = l % cell_lines;
    const unsigned pitch = 2u * vga.crtc[0x13];  // cells a row
    const unsigned address = (line > split ? 0u : frame.start_address) + unsigned(row) * pitch;
    const bool blink_enabled = (vga.attr[0x10] & 0x08) != 0;
    const bool blink_on = (frame.number / 16) % 2 == 0;  // characters: 16 frames on, 16 off
    const bool line_graphics = (vga.attr[0x10] & 0x04) != 0;

    // The cursor: an underline over the cursor's scan lines of its cell, 8 frames on, 8 off.
    const bool cursor_shown = !(vga.crtc[0x0A] & 0x20) && (frame.number / 8) % 2 == 0 && line <= split &&
                              row == vga.cursor_row && glyph_line >= (vga.crtc[0x0A] & 0x1F) &&
                              glyph_line <= (vga.crtc[0x0B] & 0x1F);

    uint8_t* out = row_pointer(into, line);
    for (int column = 0; column < 80; ++column) {
        const uint32_t word = vga.planes[(address + unsigned(column)) & 0x3FFF];
        const uint8_t ch = uint8_t(word);
        const uint8_t attribute = uint8_t(word >> 8);
        uint8_t foreground = attribute & 0x0F;
        uint8_t background = attribute >> 4;
        if (blink_enabled) {
            background &= 0x07;
            if ((attribute & 0x80) && !blink_on) foreground = background;
        }
        unsigned bits = glyph_line < 16 ? text_font_8x16[ch][glyph_line] : 0;
        bits <<= 1;  // the ninth dot
        if (line_graphics && ch >= 0xC0 && ch <= 0xDF) bits |= bits >> 1 & 1;
        if (cursor_shown && column == vga.cursor_column) bits = 0x1FF;
        // The first eight dots at once: a byte of 1 for each lit dot, times the difference of the
        // two colours, over the background.
        const uint64_t lit = spread.table[bits >> 1 & 0xFF];
        const uint64_t eight =
            (lit * uint64_t(foreground ^ background)) ^ (uint64_t(background) * 0x0101010101010101ull);
        std::memcpy(out, &eight, 8);
        out[8] = (bits & 1) ? foreground : background;
        out += 9;
    }
}

bool same_palettes(const Picture& a, const Picture& b) {
    if (a.palettes.size() != b.palettes.size() || a.colours != b.colours) return false;
    const size_t bytes = size_t(a.colours) * 3;
    for (size_t i = 0; i < a.palettes.size(); ++i) {
        if (a.palettes[i].first_row != b.palettes[i].first_row ||
            std::memcmp(a.palettes[i].rgb.data(), b.palettes[i].rgb.data(), bytes) != 0)
            return false;
    }
    return true;
}

// Sizes `picture` for the mode (its rows are all made anew).
void size_for_mode(Picture& picture, VideoMode mode) {
    picture.width = vga_picture_width(mode);
    picture.height = vga_picture_height(mode);
    picture.colours = colour_count(mode);
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
}

// Lines from `from_line` on of the pending frame, made from the current state; rows the display does
// not reach (a shortened display end) are black.
void make_rest(Vga& vga, Picture& picture, int from_line, const Vga::FrameInputs& frame) {
    const int lines = vga_lines_shown(vga);
    for (int line = from_line; line < lines; ++line) vga_render_line(vga, picture, line, frame);
    const int shown_rows = rows_of(vga.mode, lines);
    if (shown_rows < picture.height) {
        std::fill(picture.pixels.begin() + ptrdiff_t(size_t(shown_rows) * size_t(picture.width)), picture.pixels.end(),
                  0);
        while (!picture.palettes.empty() && picture.palettes.back().first_row >= shown_rows)
            picture.palettes.pop_back();
        Picture::Palette black;
        black.first_row = shown_rows;
        picture.palettes.push_back(black);
    }
}

}  // namespace

void vga_render_line(Vga& vga, Picture& into, int line, const Vga::FrameInputs& frame) {
    ++vga.lines_made;
    switch (vga.mode) {
    case VideoMode::planar16:
        render_planar(vga, into, line, frame);
        break;
    case VideoMode::chained256:
        render_chained(vga, into, line, frame);
        break;
    case VideoMode::text:
        render_text(vga, into, line, frame);
        break;
    }
}

void vga_note_palette(Vga& vga, uint64_t now) {
    if (!vga.palette_open) return;  // past the picture's last row: nothing more shows
    Picture& d = vga.drawing;
    const int row = std::min(rows_of(vga.mode, vga_lines_due(vga, now)), d.height);
    if (row > d.palettes.back().first_row) {
        current_colours(vga, d.palettes.back().rgb);  // the colours the rows before held
        if (row >= d.height) {
            vga.palette_open = false;
            return;
        }
        Picture::Palette next;
        next.first_row = row;
        d.palettes.push_back(next);
    }
}

void vga_open_drawing(Vga& vga) {
    size_for_mode(vga.drawing, vga.mode);
    vga.drawing.palettes.resize(1);
    vga.drawing.palettes[0].first_row = 0;
    vga.palette_open = true;
}

void vga_end_drawing(Vga& vga) {
    if (vga.palette_open) current_colours(vga, vga.drawing.palettes.back().rgb);
    vga.palette_open = false;
    const bool uniform = vga.changes == vga.changes_at_frame_start;
    if (uniform && vga.shown_matches && vga.shown_changes == vga.changes &&
        vga_same_frame_inputs(vga, vga.shown_inputs, vga.frame_inputs)) {
        // `shown` holds this frame's indices: only its colours may differ.
        vga.pending = false;
        if (!same_palettes(vga.shown, vga.drawing)) {
            vga.shown.palettes = vga.drawing.palettes;
            ++vga.picture_serial;
        }
        return;
    }
    std::swap(vga.ended, vga.drawing);
    vga.pending = true;
    // Lines that went unmade while something changed: the rows are all made when asked for.
    vga.ended_lines = vga.drawing_unmade && !uniform ? 0 : vga.lines_drawn;
    vga.ended_uniform = uniform;
    vga.ended_changes = vga.changes;
    vga.ended_inputs = vga.frame_inputs;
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

const Picture& vga_picture(Vga& vga) {
    if (!vga.pending) return vga.shown;
    vga.pending = false;
    Vga::FrameInputs frame = vga.ended_inputs;
    // A mode set since the frame ended: the rest is made in the mode that stands.
    if (frame.mode != vga.mode) {
        frame.mode = vga.mode;
        size_for_mode(vga.ended, vga.mode);
        vga.ended_lines = 0;
    }
    make_rest(vga, vga.ended, vga.ended_lines, frame);
    std::swap(vga.shown, vga.ended);
    vga.shown_matches = vga.ended_uniform && vga.changes == vga.ended_changes;
    vga.shown_changes = vga.changes;
    vga.shown_inputs = frame;
    ++vga.picture_serial;
    return vga.shown;
}

uint64_t vga_picture_serial(const Vga& vga) { return vga.picture_serial + (vga.pending ? 1 : 0); }

}  // namespace machine
