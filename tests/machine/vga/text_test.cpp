// The text screen: BIOS teletype with its control characters and scrolling, and the 720x400
// picture of 9x16 cells with the cursor.
#include <string>

#include "support/vga_fixture.h"

namespace vga_test {
namespace {

std::string screen_row(machine::Vga& v, int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(machine::vga_text_read(v, uint16_t((row * 80 + c) * 2)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void type(machine::Vga& v, const std::string& text) {
    for (char ch : text) machine::vga_teletype(v, uint8_t(ch), 0);
}

TEST(VgaText, TeletypeControlCharacters) {
    auto vga = make_vga(0x03);
    type(*vga, "Konfiguracja\r\nabc\bX\a\rZ");
    EXPECT_EQ(screen_row(*vga, 0), "Konfiguracja");
    EXPECT_EQ(screen_row(*vga, 1), "ZbX") << "BS and CR move back, the bell draws nothing";
    EXPECT_EQ(vga->cursor_row, 1);
    EXPECT_EQ(vga->cursor_column, 1);
    EXPECT_EQ(machine::vga_text_read(*vga, 160 + 1), 0x07);
    // LF alone keeps the column.
    type(*vga, "\nq");
    EXPECT_EQ(screen_row(*vga, 2), " q");
    // The CRTC cursor location follows.
    EXPECT_EQ(crtc_read(*vga, 0x0E) << 8 | crtc_read(*vga, 0x0F), 2 * 80 + 2);
}

TEST(VgaText, TeletypeWrapsAtColumn80AndScrollsAtTheBottom) {
    auto vga = make_vga(0x03);
    for (int i = 0; i < 25; ++i) type(*vga, "line " + std::to_string(i) + "\r\n");
    // 25 line feeds: the first line has gone, the last row is empty with the cursor on it.
    EXPECT_EQ(screen_row(*vga, 0), "line 1");
    EXPECT_EQ(screen_row(*vga, 23), "line 24");
    EXPECT_EQ(screen_row(*vga, 24), "");
    EXPECT_EQ(machine::vga_text_read(*vga, 24 * 160 + 1), 0x07);
    EXPECT_EQ(vga->cursor_row, 24);
    type(*vga, std::string(80, 'w') + "e");
    EXPECT_EQ(screen_row(*vga, 23), std::string(80, 'w'));
    EXPECT_EQ(screen_row(*vga, 24), "e");
    EXPECT_EQ(screen_row(*vga, 22), "line 24");
}

// The cell at (row, column) of the shown picture as a 16x9 grid: '#' foreground, '.' other.
std::vector<std::string> cell(const machine::Picture& p, int row, int column, Rgb foreground) {
    std::vector<std::string> lines;
    for (int y = 0; y < 16; ++y) {
        std::string s;
        for (int x = 0; x < 9; ++x) s += pixel(p, column * 9 + x, row * 16 + y) == foreground ? '#' : '.';
        lines.push_back(s);
    }
    return lines;
}

std::vector<std::string> glyph(uint8_t ch, bool replicate) {
    std::vector<std::string> lines;
    for (int y = 0; y < 16; ++y) {
        std::string s;
        const uint8_t bits = machine::text_font_8x16[ch][y];
        for (int x = 0; x < 8; ++x) s += (bits >> (7 - x) & 1) ? '#' : '.';
        s += replicate && (bits & 1) ? '#' : '.';
        lines.push_back(s);
    }
    return lines;
}

TEST(VgaText, CellsAre9x16WithAttributeColours) {
    auto vga = make_vga(0x03);
    vga_set_cursor(*vga, 24, 79, 0);
    // Yellow on blue 'A' at row 2, column 5; light grey box-drawing characters beside it.
    const struct {
        int column;
        uint8_t ch, attribute;
        bool replicate;
    } cells[] = {{5, 'A', 0x1E, false}, {6, 0xC4, 0x07, true}, {7, 0xB3, 0x07, false}, {8, 0xA5, 0x07, false}};
    for (const auto& c : cells) {
        machine::vga_text_write(*vga, uint16_t((2 * 80 + c.column) * 2), c.ch, 0);
        machine::vga_text_write(*vga, uint16_t((2 * 80 + c.column) * 2 + 1), c.attribute, 0);
    }
    run_to_frame(*vga, 1);
    const Rgb yellow = dac_rgb(0x3F, 0x3F, 0x15), blue = dac_rgb(0, 0, 0x2A), grey = dac_rgb(0x2A, 0x2A, 0x2A);
    EXPECT_EQ(cell(vga->shown, 2, 5, yellow), glyph('A', false));
    EXPECT_EQ(pixel(vga->shown, 5 * 9 + 8, 2 * 16 + 5), blue) << "ninth dot shows the background";
    for (const auto& c : cells) {
        if (c.attribute != 0x07) continue;
        EXPECT_EQ(cell(vga->shown, 2, c.column, grey), glyph(c.ch, c.replicate)) << int(c.ch);
    }
    // The horizontal line joins across the ninth dot; the vertical bar does not spill into it.
    EXPECT_EQ(pixel(vga->shown, 6 * 9 + 8, 2 * 16 + 7), grey);
    EXPECT_EQ(pixel(vga->shown, 7 * 9 + 8, 2 * 16 + 7), dac_rgb(0, 0, 0));
}

TEST(VgaText, CursorBlinksOnTheUnderlineScanLines) {
    auto vga = make_vga(0x03);
    vga_set_cursor(*vga, 3, 10, 0);
    const Rgb grey = dac_rgb(0x2A, 0x2A, 0x2A), black = dac_rgb(0, 0, 0);
    int frames_on = 0;
    for (uint64_t f = 1; f <= 32; ++f) {
        run_to_frame(*vga, f);
        const machine::Picture& p = vga->shown;
        const bool on = pixel(p, 10 * 9 + 4, 3 * 16 + 13) == grey;
        frames_on += on;
        // When shown, the cursor covers scan lines 13 and 14 of its cell and nothing else.
        EXPECT_EQ(pixel(p, 10 * 9 + 4, 3 * 16 + 14), on ? grey : black);
        EXPECT_EQ(pixel(p, 10 * 9 + 4, 3 * 16 + 12), black);
        EXPECT_EQ(pixel(p, 10 * 9 + 4, 3 * 16 + 15), black);
        EXPECT_EQ(pixel(p, 11 * 9 + 4, 3 * 16 + 13), black);
    }
    EXPECT_EQ(frames_on, 16);
    // Moved by teletype output.
    type(*vga, "ab");
    run_to_frame(*vga, 33);
    EXPECT_EQ(pixel(vga->shown, 12 * 9 + 4, 3 * 16 + 13), grey);
}

}  // namespace
}  // namespace vga_test

namespace vga_test {
namespace {

// The converted code page 852 font: glyphs whose shape is known whatever the font's design.
TEST(VgaTextFont, KnownShapesOfCodePage852) {
    auto rows = [](uint8_t ch) {
        return std::vector<uint8_t>(machine::text_font_8x16[ch], machine::text_font_8x16[ch] + 16);
    };
    EXPECT_EQ(rows(' '), std::vector<uint8_t>(16, 0x00));
    EXPECT_EQ(rows(0xDB), std::vector<uint8_t>(16, 0xFF)) << "full block";
    EXPECT_EQ(rows(0xDC),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "lower half block";
    EXPECT_EQ(rows(0xDF),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "upper half block";
    // Box drawing: the vertical line is the same dot on every row; the horizontal line fills
    // one row from edge to edge.
    const uint8_t bar = machine::text_font_8x16[0xB3][0];
    EXPECT_NE(bar, 0);
    EXPECT_EQ(rows(0xB3), std::vector<uint8_t>(16, bar));
    int full_rows = 0;
    for (uint8_t r : rows(0xC4)) full_rows += r == 0xFF;
    EXPECT_EQ(full_rows, 1);
    // Letters: a baseline shared by 'a' and 'x', a descender on 'g' and on a-ogonek (A5h),
    // which is not plain 'a'.
    auto last_row = [&](uint8_t ch) {
        int last = -1;
        for (int r = 0; r < 16; ++r) {
            if (machine::text_font_8x16[ch][r]) last = r;
        }
        return last;
    };
    EXPECT_EQ(last_row('a'), last_row('x'));
    EXPECT_GT(last_row('g'), last_row('a'));
    EXPECT_GT(last_row(0xA5), last_row('a'));
    EXPECT_NE(rows(0xA5), rows('a'));
    // Upper-case L, bit 7 the leftmost dot: the stem is one dot on every row above the foot,
    // and the foot starts at the stem and runs right.
    const auto l = rows('L');
    const int foot = last_row('L');
    uint8_t stem = 0;
    for (int r = 0; r < foot; ++r) {
        if (l[size_t(r)] == 0) continue;
        if (stem == 0) stem = l[size_t(r)];
        EXPECT_EQ(l[size_t(r)], stem) << r;
    }
    ASSERT_NE(stem, 0);
    EXPECT_EQ(stem & (stem - 1), 0) << "a single dot";
    uint8_t highest = 0x80;
    while (!(l[size_t(foot)] & highest)) highest >>= 1;
    EXPECT_EQ(highest, stem);
    EXPECT_GT(l[size_t(foot)], stem);
}

}  // namespace
}  // namespace vga_test
