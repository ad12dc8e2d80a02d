// The BIOS teletype in the graphics modes: where a character lands in video memory (mode 10h:
// 8x14 cells in 80-byte rows; mode 13h: 8x8 cells of one byte a pixel), its colours, the
// control characters, the cursor, scrolling, and the adapter registers it leaves behind.
#include <functional>
#include <string>
#include <vector>

#include "machine/bios/bios_fonts.h"
#include "support/vga_fixture.h"

namespace {

using namespace vga_test;

void type(machine::Vga& v, const std::string& text, uint8_t colour) {
    for (char ch : text) machine::vga_teletype(v, uint8_t(ch), 0, colour);
}

uint8_t gc_read(machine::Vga& v, uint8_t index) {
    machine::vga_out(v, 0x3CE, index, 0);
    return machine::vga_in(v, 0x3CF, 0);
}
uint8_t seq_read(machine::Vga& v, uint8_t index) {
    machine::vga_out(v, 0x3C4, index, 0);
    return machine::vga_in(v, 0x3C5, 0);
}

uint16_t planar_byte(int row, int column, int y) { return uint16_t((row * 14 + y) * 80 + column); }

// The plane bytes a cell holds when `ch` is drawn in `colour` (bits 0..3) over a cleared cell.
std::array<uint8_t, 4> drawn(uint8_t ch, int y, uint8_t colour) {
    std::array<uint8_t, 4> b{};
    for (int k = 0; k < 4; ++k) b[size_t(k)] = (colour >> k & 1) ? machine::bios_font_8x14[ch][y] : 0;
    return b;
}

struct PlanarCase {
    const char* name;
    uint8_t colour;
    int row, column;
    std::string text;
};

void PrintTo(const PlanarCase& c, std::ostream* os) { *os << c.name; }

class PlanarTeletype : public ::testing::TestWithParam<PlanarCase> {};

// The cells of the text, and nothing else, change: the glyph's dots in the colour's planes, the
// rest of each cell cleared, whatever was there before. The BIOS keeps to its own idea of the
// screen: a program's 160-byte rows and start address do not move the text.
TEST_P(PlanarTeletype, CellsAtTheBiosRowsOf80Bytes) {
    const PlanarCase& c = GetParam();
    auto vga = make_vga(0x10);
    crtc(*vga, 0x13, 80);  // rows of 160 bytes
    start_address(*vga, 16000);
    vga->planes.fill(0xFFFFFFFF);
    machine::vga_set_cursor(*vga, uint8_t(c.row), uint8_t(c.column), 0);
    type(*vga, c.text, c.colour);

    for (size_t i = 0; i < c.text.size(); ++i) {
        for (int y = 0; y < 14; ++y) {
            EXPECT_EQ(planes_at(*vga, planar_byte(c.row, c.column + int(i), y)), drawn(uint8_t(c.text[i]), y, c.colour))
                << "character " << i << ", glyph row " << y;
        }
    }
    // Neighbours keep what they held: the bytes left and right of the text, the cell below.
    const std::array<uint8_t, 4> untouched{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(planes_at(*vga, uint16_t(planar_byte(c.row, c.column, 0) - 1)), untouched);
    EXPECT_EQ(planes_at(*vga, planar_byte(c.row, c.column + int(c.text.size()), 13)), untouched);
    EXPECT_EQ(planes_at(*vga, planar_byte(c.row, c.column, 14)), untouched);
    EXPECT_EQ(vga->cursor_row, c.row);
    EXPECT_EQ(vga->cursor_column, c.column + int(c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(Teletype, PlanarTeletype,
                         ::testing::Values(PlanarCase{"grey_at_home", 0x07, 0, 0, "Plik"},
                                           PlanarCase{"yellow_at_row_3_column_70", 0x0E, 3, 70, "Ab"},
                                           PlanarCase{"white_full_block_row_24", 0x0F, 24, 10, "\xDB"},
                                           PlanarCase{"colour_0_leaves_cleared_cells", 0x00, 12, 40, "xyz"},
                                           PlanarCase{"high_bits_other_than_7_ignored", 0x71, 5, 0, "g"}),
                         [](const ::testing::TestParamInfo<PlanarCase>& info) { return std::string(info.param.name); });

// The full block fills its cell of 14 lines in exactly the colour's planes, independent of the
// font's design.
TEST(PlanarTeletype, FullBlockFillsFourteenLines) {
    auto vga = make_vga(0x10);
    machine::vga_set_cursor(*vga, 2, 7, 0);
    type(*vga, "\xDB", 0x0A);  // planes 1 and 3
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(planes_at(*vga, planar_byte(2, 7, y)), (std::array<uint8_t, 4>{0, 0xFF, 0, 0xFF}));
    EXPECT_EQ(planes_at(*vga, planar_byte(2, 7, 14)), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// Bit 7 of the colour XORs the glyph into the colour's planes; the other planes and the
// glyph's empty dots keep what they held. Twice over, the cell is as it was.
TEST(PlanarTeletype, Bit7XorsTheGlyph) {
    auto vga = make_vga(0x10);
    const std::array<uint8_t, 4> before{0xF0, 0xCC, 0xAA, 0x0F};
    for (int y = 0; y < 14; ++y) set_planes(*vga, planar_byte(1, 1, y), before);
    machine::vga_set_cursor(*vga, 1, 1, 0);
    type(*vga, "\xDB", 0x85);  // planes 0 and 2
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(planes_at(*vga, planar_byte(1, 1, y)), (std::array<uint8_t, 4>{0x0F, 0xCC, 0x55, 0x0F})) << y;
    machine::vga_set_cursor(*vga, 1, 1, 0);
    type(*vga, "K", 0x8F);
    machine::vga_set_cursor(*vga, 1, 1, 0);
    type(*vga, "K", 0x8F);
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(planes_at(*vga, planar_byte(1, 1, y)), (std::array<uint8_t, 4>{0x0F, 0xCC, 0x55, 0x0F})) << y;
}

// What the BIOS leaves in the adapter: the registers it programs at the mode set's values,
// whatever the program had; set/reset, colour compare and read map select as they were.
TEST(PlanarTeletype, LeavesTheRegistersItProgramsAtTheirDefaults) {
    for (uint8_t colour : {uint8_t(0x07), uint8_t(0x8C)}) {
        SCOPED_TRACE(int(colour));
        auto vga = make_vga(0x10);
        gc(*vga, 0, 0x0C);   // set/reset
        gc(*vga, 1, 0x0F);   // enable set/reset
        gc(*vga, 2, 0x05);   // colour compare
        gc(*vga, 3, 0x13);   // OR, rotate 3
        gc(*vga, 4, 0x02);   // read map select
        gc(*vga, 5, 0x0A);   // write mode 2, read mode 1
        gc(*vga, 8, 0x21);   // bit mask
        seq(*vga, 2, 0x06);  // map mask
        type(*vga, "a", colour);
        EXPECT_EQ(seq_read(*vga, 2), 0x0F);
        EXPECT_EQ(gc_read(*vga, 1), 0x00);
        EXPECT_EQ(gc_read(*vga, 3), 0x00);
        EXPECT_EQ(gc_read(*vga, 5), 0x00);
        EXPECT_EQ(gc_read(*vga, 8), 0xFF);
        EXPECT_EQ(gc_read(*vga, 0), 0x0C);
        EXPECT_EQ(gc_read(*vga, 2), 0x05);
        EXPECT_EQ(gc_read(*vga, 4), 0x02);
        // And it drew in spite of what it found: 'a' in the colour's planes only.
        for (int y = 0; y < 14; ++y) EXPECT_EQ(planes_at(*vga, planar_byte(0, 0, y)), drawn('a', y, colour)) << y;
    }
}

// Mode 13h: 40 columns of 8x8 cells, a byte a pixel, the whole colour byte (no XOR), the cell's
// other pixels 0; the picture shows it.
TEST(ChainedTeletype, PixelsOf8x8CellsIn40Columns) {
    for (uint8_t colour : {uint8_t(0x0F), uint8_t(0x8F), uint8_t(0x2C)}) {
        SCOPED_TRACE(int(colour));
        auto vga = make_vga(0x13);
        for (uint32_t a = 0; a < 65536; ++a) machine::vga_write(*vga, uint16_t(a), 0x55, 0);
        machine::vga_set_cursor(*vga, 2, 38, 0);
        type(*vga, "Hi", colour);
        for (int c = 0; c < 2; ++c) {
            const uint8_t ch = uint8_t("Hi"[c]);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint16_t at = uint16_t((2 * 8 + y) * 320 + (38 + c) * 8 + x);
                    const uint8_t want = (machine::bios_font_8x8[ch][y] >> (7 - x) & 1) ? colour : 0x00;
                    ASSERT_EQ(machine::vga_read(*vga, at, 0), want) << "character " << c << " dot " << x << "," << y;
                }
        }
        EXPECT_EQ(machine::vga_read(*vga, uint16_t(2 * 8 * 320 + 38 * 8 - 1), 0), 0x55);
        EXPECT_EQ(machine::vga_read(*vga, uint16_t(3 * 8 * 320 + 38 * 8), 0), 0x55);
        // The second character ended the row: the cursor is at the start of the next.
        EXPECT_EQ(vga->cursor_row, 3);
        EXPECT_EQ(vga->cursor_column, 0);
    }
    // The full block in the picture: 8x8 dots of colour 15 (white in the default colours).
    auto vga = make_vga(0x13);
    type(*vga, "\xDB", 0x0F);
    run_to_frame(*vga, 2);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(pixel(vga->shown, x, y), x < 8 && y < 8 ? dac_rgb(0x3F, 0x3F, 0x3F) : dac_rgb(0, 0, 0))
                << x << "," << y;
}

// The screen as each mode's teletype sees it, for the tests below that run in all three.
struct ModeCase {
    const char* name;
    uint8_t mode;
    int columns;
    int screen_bytes;  // 25 text rows
    int row_bytes;     // one text row
    // A byte of the screen: text mode character and attribute bytes, mode 10h the four planes
    // (as one number), mode 13h pixels.
    std::function<uint32_t(machine::Vga&, int)> read;
    std::function<void(machine::Vga&, int, uint32_t)> write;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const ModeCase mode_cases[] = {
    {"text_03h", 0x03, 80, 4000, 160,
     [](machine::Vga& v, int o) { return uint32_t(machine::vga_text_read(v, uint16_t(o))); },
     [](machine::Vga& v, int o, uint32_t b) { machine::vga_text_write(v, uint16_t(o), uint8_t(b), 0); }},
    {"planar_10h", 0x10, 80, 28000, 1120,
     [](machine::Vga& v, int o) {
         const auto p = planes_at(v, uint16_t(o));
         return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
     },
     [](machine::Vga& v, int o, uint32_t b) {
         set_planes(v, uint16_t(o), {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)});
     }},
    {"chained_13h", 0x13, 40, 64000, 2560,
     [](machine::Vga& v, int o) { return uint32_t(machine::vga_read(v, uint16_t(o), 0)); },
     [](machine::Vga& v, int o, uint32_t b) { machine::vga_write(v, uint16_t(o), uint8_t(b), 0); }},
};

// Whether the cell at (row, column) shows `ch` as the mode's teletype draws it in `colour`.
bool cell_holds(machine::Vga& v, int row, int column, uint8_t ch, uint8_t colour) {
    switch (v.mode) {
    case machine::VideoMode::text:
        return machine::vga_text_read(v, uint16_t((row * 80 + column) * 2)) == ch;
    case machine::VideoMode::planar16:
        for (int y = 0; y < 14; ++y)
            if (planes_at(v, planar_byte(row, column, y)) != drawn(ch, y, colour)) return false;
        return true;
    case machine::VideoMode::chained256:
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t want = (machine::bios_font_8x8[ch][y] >> (7 - x) & 1) ? colour : 0x00;
                if (machine::vga_read(v, uint16_t((row * 8 + y) * 320 + column * 8 + x), 0) != want) return false;
            }
        return true;
    }
    return false;
}

// A pattern that differs from row to row and byte to byte (never 0).
uint32_t pattern(int o) { return uint32_t(o * 2654435761u) | 0x01010101u; }
uint8_t pattern_byte(int o) { return uint8_t(pattern(o)); }

class EveryMode : public ::testing::TestWithParam<ModeCase> {};

// A line feed on row 24 moves every row up one: the first row goes, the last is cleared (mode
// 10h and 13h: colour 0; text mode: blanks in the attribute under the cursor). Video memory
// beyond the BIOS's 25 rows (where the reader keeps its stores) is not touched. A character in
// the last column of row 24 scrolls too, and the cursor goes to the start of row 24.
TEST_P(EveryMode, ScrollsUpOneRowAtTheBottom) {
    const ModeCase& c = GetParam();
    auto vga = make_vga(c.mode);
    const bool text = c.mode == 0x03;
    const int tail = text ? 4096 : 65536;
    for (int o = 0; o < tail; ++o) c.write(*vga, o, pattern(o));
    if (text) c.write(*vga, 24 * 160 + 5 * 2 + 1, 0x4E);  // attribute under the cursor
    machine::vga_set_cursor(*vga, 24, 5, 0);
    machine::vga_teletype(*vga, '\n', 0);
    EXPECT_EQ(vga->cursor_row, 24);
    EXPECT_EQ(vga->cursor_column, 5);
    const bool planar = c.mode == 0x10;
    auto before = [&](int o) { return planar ? pattern(o) : uint32_t(pattern_byte(o)); };
    const int moved = c.screen_bytes - c.row_bytes;
    int wrong = 0;
    for (int o = 0; o < moved; ++o) {
        uint32_t want = before(o + c.row_bytes);
        if (text && o == 23 * 160 + 11) want = 0x4E;
        wrong += c.read(*vga, o) != want;
    }
    EXPECT_EQ(wrong, 0) << "rows 1..24 moved up";
    for (int o = moved; o < c.screen_bytes; ++o) {
        const uint32_t want = text ? (o % 2 ? 0x4E : ' ') : 0;
        ASSERT_EQ(c.read(*vga, o), want) << "bottom row, byte " << o - moved;
    }
    for (int o = c.screen_bytes; o < tail; ++o)
        ASSERT_EQ(c.read(*vga, o), before(o)) << "beyond the screen, byte " << o;

    // The last column: the character, then the scroll takes it up to row 23.
    machine::vga_set_cursor(*vga, 24, uint8_t(c.columns - 1), 0);
    machine::vga_teletype(*vga, 'w', 0, 0x0F);
    EXPECT_EQ(vga->cursor_row, 24);
    EXPECT_EQ(vga->cursor_column, 0);
    EXPECT_TRUE(cell_holds(*vga, 23, c.columns - 1, 'w', 0x0F));
}

// CR, LF, BS and the bell move the cursor as on the text screen and draw nothing; a character
// after the last column starts the next row; TAB is a glyph (expanding it is DOS's business).
TEST_P(EveryMode, ControlCharactersAndWrapping) {
    const ModeCase& c = GetParam();
    auto vga = make_vga(c.mode);
    machine::vga_set_cursor(*vga, 4, 3, 0);
    const auto snapshot = vga->planes;
    for (char ch : std::string("\a\b\r\b\n")) machine::vga_teletype(*vga, uint8_t(ch), 0, 0x0F);
    EXPECT_TRUE(vga->planes == snapshot) << "nothing drawn";
    EXPECT_EQ(vga->cursor_row, 5);
    EXPECT_EQ(vga->cursor_column, 0) << "BS at column 0 stays";
    machine::vga_teletype(*vga, '\t', 0, 0x0F);
    EXPECT_EQ(vga->cursor_column, 1);
    EXPECT_FALSE(vga->planes == snapshot) << "TAB drawn";
    for (int i = 0; i < c.columns; ++i) machine::vga_teletype(*vga, 'x', 0, 0x0F);
    EXPECT_EQ(vga->cursor_row, 6);
    EXPECT_EQ(vga->cursor_column, 1);
    // The CRTC cursor location of the text screen follows, at 80 columns a row.
    if (c.mode == 0x03) {
        EXPECT_EQ(crtc_read(*vga, 0x0E) << 8 | crtc_read(*vga, 0x0F), 6 * 80 + 1);
    }
}

// A mode set homes the cursor: the next character lands at the top left.
TEST_P(EveryMode, ModeSetHomesTheCursor) {
    const ModeCase& c = GetParam();
    auto vga = make_vga(0x10);
    type(*vga, "\r\n\r\nabc", 0x0F);
    machine::vga_set_mode(*vga, c.mode, 0);
    EXPECT_EQ(vga->cursor_row, 0);
    EXPECT_EQ(vga->cursor_column, 0);
    machine::vga_teletype(*vga, 'M', 0, 0x0F);
    EXPECT_TRUE(cell_holds(*vga, 0, 0, 'M', 0x0F));
}

INSTANTIATE_TEST_SUITE_P(Teletype, EveryMode, ::testing::ValuesIn(mode_cases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The text screen: the teletype writes characters only; each cell keeps its attribute.
TEST(TextTeletype, KeepsEachCellsAttribute) {
    auto vga = make_vga(0x03);
    machine::vga_text_write(*vga, 1, 0x1E, 0);
    machine::vga_text_write(*vga, 3, 0x4F, 0);
    type(*vga, "ab", 0x0C);
    EXPECT_EQ(machine::vga_text_read(*vga, 0), 'a');
    EXPECT_EQ(machine::vga_text_read(*vga, 1), 0x1E);
    EXPECT_EQ(machine::vga_text_read(*vga, 2), 'b');
    EXPECT_EQ(machine::vga_text_read(*vga, 3), 0x4F);
    EXPECT_EQ(machine::vga_text_read(*vga, 5), 0x07);
}

}  // namespace
