// The video BIOS's converted 8x8 and 8x14 fonts: glyphs of code page 852 whose shape is known
// whatever the font's design.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "machine/bios/bios_fonts.h"

namespace {

struct FontCase {
    const char* name;
    int height;
    const unsigned char* glyphs;  // 256 x height
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class BiosFont : public ::testing::TestWithParam<FontCase> {
protected:
    int h() const { return GetParam().height; }
    std::vector<uint8_t> rows(uint8_t ch) const {
        const unsigned char* g = GetParam().glyphs + size_t(ch) * size_t(h());
        return std::vector<uint8_t>(g, g + h());
    }
    int ink(uint8_t ch) const {
        int n = 0;
        for (uint8_t r : rows(ch)) n += std::popcount(r);
        return n;
    }
    int top(uint8_t ch) const {
        const auto g = rows(ch);
        for (int y = 0; y < h(); ++y)
            if (g[size_t(y)]) return y;
        return h();
    }
    int full_rows(uint8_t ch) const {
        int n = 0;
        for (uint8_t r : rows(ch)) n += r == 0xFF;
        return n;
    }
};

// Blank only where code page 852 has no ink (byte 0, space, no-break space): every letter,
// accent, box piece and symbol found its glyph.
TEST_P(BiosFont, InkOnEveryByteButTheBlanks) {
    for (int b = 0; b < 256; ++b) {
        const bool blank = b == 0x00 || b == 0x20 || b == 0xFF;
        EXPECT_EQ(ink(uint8_t(b)) == 0, blank) << "byte " << b;
    }
}

TEST_P(BiosFont, BlocksAndLines) {
    const int half = h() / 2;
    std::vector<uint8_t> lower(size_t(h()), 0), upper(size_t(h()), 0);
    for (int y = 0; y < h(); ++y) (y >= half ? lower : upper)[size_t(y)] = 0xFF;
    EXPECT_EQ(rows(0xDB), std::vector<uint8_t>(size_t(h()), 0xFF)) << "full block";
    EXPECT_EQ(rows(0xDC), lower) << "lower half block";
    EXPECT_EQ(rows(0xDF), upper) << "upper half block";
    // Single and double lines: horizontal ones fill whole rows and nothing else, vertical ones
    // are the same dots on every row, one run of dots or two.
    EXPECT_EQ(full_rows(0xC4), 1);
    EXPECT_EQ(ink(0xC4), 8);
    EXPECT_EQ(full_rows(0xCD), 2);
    EXPECT_EQ(ink(0xCD), 16);
    const uint8_t single = rows(0xB3)[0], twin = rows(0xBA)[0];
    EXPECT_EQ(rows(0xB3), std::vector<uint8_t>(size_t(h()), single));
    EXPECT_EQ(rows(0xBA), std::vector<uint8_t>(size_t(h()), twin));
    auto runs = [](uint8_t r) { return std::popcount(uint8_t(r & ~(r >> 1))); };
    EXPECT_EQ(runs(single), 1);
    EXPECT_EQ(runs(twin), 2);
    // Corners join their neighbours: the top-left corner runs down to the bottom row on the
    // vertical line's dots and right to the edge on the horizontal line's row.
    const auto corner = rows(0xDA);
    EXPECT_EQ(corner[size_t(h() - 1)], single);
    EXPECT_EQ(corner[0], 0);
    int line_row = 0;
    while (rows(0xC4)[size_t(line_row)] != 0xFF) ++line_row;
    EXPECT_EQ(corner[size_t(line_row)] & 0x01, 1);
    EXPECT_EQ(corner[size_t(line_row)] & 0x80, 0);
    // Shades from light to dark.
    EXPECT_LT(ink(0xB0), ink(0xB1));
    EXPECT_LT(ink(0xB1), ink(0xB2));
    EXPECT_LT(ink(0xB2), 8 * h());
}

// The Polish letters are their own glyphs, not their base letters; those with a mark above
// reach higher than the base letter.
TEST_P(BiosFont, PolishLetters) {
    struct Letter {
        uint8_t byte;
        char base;
        bool mark_above;
    };
    const Letter letters[] = {
        {0xA5, 'a', false}, {0xA4, 'A', false}, {0x86, 'c', true},  {0x8F, 'C', true}, {0xA9, 'e', false},
        {0xA8, 'E', false}, {0x88, 'l', false}, {0x9D, 'L', false}, {0xE4, 'n', true}, {0xE3, 'N', true},
        {0xA2, 'o', true},  {0xE0, 'O', true},  {0x98, 's', true},  {0x97, 'S', true}, {0xAB, 'z', true},
        {0x8D, 'Z', true},  {0xBE, 'z', true},  {0xBD, 'Z', true},
    };
    for (const Letter& l : letters) {
        SCOPED_TRACE(std::string("byte ") + std::to_string(l.byte) + ", base " + l.base);
        EXPECT_NE(rows(l.byte), rows(uint8_t(l.base)));
        if (l.mark_above) {
            EXPECT_LT(top(l.byte), top(uint8_t(l.base)));
        }
    }
    EXPECT_NE(rows(0xAB), rows(0xBE)) << "z-acute and z-dot differ";
    EXPECT_NE(rows(0x8D), rows(0xBD)) << "Z-acute and Z-dot differ";
}

INSTANTIATE_TEST_SUITE_P(Fonts, BiosFont,
                         ::testing::Values(FontCase{"mode_13h_8x8", 8, &machine::bios_font_8x8[0][0]},
                                           FontCase{"mode_10h_8x14", 14, &machine::bios_font_8x14[0][0]}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
