// The teletype as a program reaches it on the machine: int 10h AH = 0Eh with its colour in BL,
// DOS standard output in colour 7 with tabs expanded, the bell, and the cursor in the BIOS data
// area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "machine/bios/bios_fonts.h"
#include "support/machine_test.h"

namespace {

using namespace machine_test;

void set_mode(uint8_t mode) {
    machine::Registers r;
    r.ax = mode;
    machine::interrupt(0x10, r);
}

void bios_character(uint8_t ch, uint8_t colour) {
    machine::Registers r;
    r.ax = uint16_t(0x0E00 | ch);
    r.bx = colour;
    machine::interrupt(0x10, r);
}

void dos_write(const std::string& text) { dos(0x4000, put_string(0x200, text, false), 1, uint16_t(text.size())); }

// The BIOS data area's cursor of page 0: row, column.
std::array<uint8_t, 2> bios_data_cursor() {
    machine::Machine& m = machine::current_machine();
    return {*machine::far_bytes(m, machine::bios_data_segment, 0x51),
            *machine::far_bytes(m, machine::bios_data_segment, 0x50)};
}

std::array<uint8_t, 2> service_cursor() {
    machine::Registers r;
    r.ax = 0x0300;
    machine::interrupt(0x10, r);
    return {uint8_t(r.dx >> 8), uint8_t(r.dx)};
}

// Plane k of mode 10h's text cell (row, column), glyph row y.
uint8_t plane_byte(int k, int row, int column, int y) {
    return machine::vga_plane_byte(machine::current_machine().vga, k, unsigned((row * 14 + y) * 80 + column));
}

// Whether the cell shows `ch` in exactly the planes of `colour`.
bool planar_cell(int row, int column, uint8_t ch, uint8_t colour) {
    for (int y = 0; y < 14; ++y)
        for (int k = 0; k < 4; ++k)
            if (plane_byte(k, row, column, y) != ((colour >> k & 1) ? machine::bios_font_8x14[ch][y] : 0)) return false;
    return true;
}

struct Results {
    std::array<uint8_t, 2> data_area{}, service{};
    bool cells = false;
    uint64_t spent = 0;
};
Results g;

// Int 10h draws in BL's colour; DOS output in colour 7. Both move the cursor that the BIOS data
// area and function 03h report.
TEST(TeletypeServices, BiosColourInBlDosColourSeven) {
    harness::Run rig;
    rig.start([] {
        set_mode(0x10);
        bios_character('A', 0x0C);
        bios_character('b', 0x8A);  // XOR over the cleared screen: planes 1 and 3
        dos_write("\r\nDysk");
        g.cells = planar_cell(0, 0, 'A', 0x0C) && planar_cell(0, 1, 'b', 0x0A);
        for (int i = 0; i < 4; ++i) g.cells = g.cells && planar_cell(1, i, uint8_t("Dysk"[i]), 0x07);
        g.data_area = bios_data_cursor();
        g.service = service_cursor();
    });
    EXPECT_TRUE(g.cells);
    EXPECT_EQ(g.data_area, (std::array<uint8_t, 2>{1, 4}));
    EXPECT_EQ(g.service, g.data_area);
    EXPECT_EQ(rig.output, "\r\nDysk") << "only DOS output reaches the console";
}

// A mode set homes the cursor in the data area; the next character starts at the top left.
TEST(TeletypeServices, ModeSetHomesTheDataAreaCursor) {
    harness::Run rig;
    rig.start([] {
        set_mode(0x13);
        dos_write("abc\r\n\r\nd");
        set_mode(0x10);
        g.data_area = bios_data_cursor();
        dos_write("e");
        g.cells = planar_cell(0, 0, 'e', 0x07);
    });
    EXPECT_EQ(g.data_area, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_TRUE(g.cells);
}

// The bell in a graphics mode: the speaker sounds for its eighth of a second, nothing is drawn,
// the cursor stays.
TEST(TeletypeServices, BellInGraphicsBeepsAndDrawsNothing) {
    harness::Run rig;
    static decltype(machine::Vga::planes) before;
    rig.start([] {
        set_mode(0x10);
        dos_write("ab");
        machine::Machine& m = machine::current_machine();
        before = m.vga.planes;
        const uint64_t start = m.clock.now;
        dos_write("\x07");
        bios_character(0x07, 0x0F);
        g.spent = m.clock.now - start;
        g.cells = m.vga.planes == before;
        g.data_area = bios_data_cursor();
    });
    EXPECT_GE(g.spent, 2 * machine::beep_dots) << "two beeps, one through DOS, one through int 10h";
    EXPECT_TRUE(g.cells);
    EXPECT_EQ(g.data_area, (std::array<uint8_t, 2>{0, 2}));
}

// DOS expands a tab to spaces up to the next multiple of 8 columns in the graphics modes too:
// the spaces clear their cells (whatever the picture held), the next character is at column 8.
TEST(TeletypeServices, DosTabsInModeThirteen) {
    harness::Run rig;
    static std::array<uint8_t, 12 * 8> top_row;
    rig.start([] {
        set_mode(0x13);
        for (uint32_t a = 0; a < 64000; ++a) machine::video_write(uint16_t(a), 0x33);
        dos_write("a\t\xDB");
        for (int c = 0; c < 12; ++c)
            for (int x = 0; x < 8; ++x) top_row[size_t(c * 8 + x)] = machine::video_read(uint16_t(3 * 320 + c * 8 + x));
        g.data_area = bios_data_cursor();
    });
    // Scan line 3 of the first 12 cells: 'a' in column 0, blanks to column 7, the full block in
    // column 8, the picture untouched after it.
    for (int c = 1; c < 8; ++c)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(top_row[size_t(c * 8 + x)], 0x00) << "column " << c;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(top_row[size_t(8 * 8 + x)], 0x07);
    for (int c = 9; c < 12; ++c) EXPECT_EQ(top_row[size_t(c * 8)], 0x33) << "column " << c;
    EXPECT_NE(std::count(top_row.begin(), top_row.begin() + 8, 0x07), 0) << "'a' drawn";
    EXPECT_EQ(g.data_area, (std::array<uint8_t, 2>{0, 9}));
    EXPECT_EQ(rig.output, "a\t\xDB");
}

}  // namespace
