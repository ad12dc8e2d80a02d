// The adapter operations: their port sequences as the trace shows them, and their effect on
// video memory read back through the adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "support/display_harness.h"

namespace {

using namespace display_test;
using Lines = std::vector<std::string>;

// Keeps only the low byte and prints it as two upper-case digits, the form the trace uses for
// 8-bit values: hex2(300) gives "2C", since 300 is 12Ch. Callers rely on this cut when they pass a
// ten-bit line number.
std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

// Writes a pattern that differs from plane to plane and byte to byte.
uint8_t pattern(int plane, uint32_t offset) { return uint8_t(offset * 13 + offset / 160 + plane * 71 + 1); }

// Values follow the absolute video offset, not the index within the run, so a test can name the
// expected byte of a copy by computing pattern() at its source offset.
void write_pattern(uint16_t from, uint32_t count) {
    // Puts the graphics controller into a plain state first: write mode 0, set/reset off for the
    // four planes, bit mask FF. With a leftover mode or mask the bytes would not reach memory as
    // given.
    machine::out16(0x3CE, 0x0005);
    machine::out16(0x3CE, 0x0001);
    machine::out16(0x3CE, 0xFF08);
    for (int p = 0; p < 4; ++p) {
        // Sequencer register 2 is the map mask; one bit per plane, so each pass of the loop
        // reaches a single plane.
        machine::out16(0x3C4, uint16_t(((1 << p) << 8) | 0x02));
        for (uint32_t i = 0; i < count; ++i) machine::video_write(uint16_t(from + i), pattern(p, from + i));
    }
    // Enables the four planes again. Without it, later drawing would reach plane 3 only.
    machine::out16(0x3C4, 0x0F02);
}

// Sets the layout the offset arithmetic of the memory tests depends on: the low byte A0h makes
// rows 160 bytes apart.
void graphics_screen() {
    vorx::set_graphics_mode();
    vorx::set_row_pitch(0xFFA0);
}

struct PortCase {
    const char* name;
    // Port accesses made here are not part of the expected list; null means no preparation.
    std::function<void()> prepare;  // before the first mark
    std::function<void()> operation;
    Lines expected;
};

// googletest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortSequence : public testing::TestWithParam<PortCase> {};

// The mode set and the preparation run before the first mark, so section 0 of the trace holds the
// accesses of the operation alone. The whole list is compared, so an extra, missing or reordered
// access fails.
TEST_P(PortSequence, WritesExactlyTheseRegisters) {
    const PortCase& c = GetParam();
    RunResult r = run_program(
        [&] {
            vorx::set_graphics_mode();
            if (c.prepare) c.prepare();
            mark();
            c.operation();
            mark();
        },
        {.trace = true});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(ports_between_marks(r.trace, 0), c.expected);
}

// A 16-bit write carries the register index in its low byte and the value in its high byte. Start
// address 16080 is 3ED0h, hence 3E to register 0C and D0 to 0D. The plot masks are 80h shifted
// right by x mod 8: x 7 gives 01, and x 653 = 8 * 81 + 5 gives 04.
INSTANTIATE_TEST_SUITE_P(
    Adapter, PortSequence,
    testing::Values(
        // Only the low byte of the width counts: 0xFFA0 is 160 bytes, offset register 80.
        PortCase{"row_pitch_low_byte", nullptr, [] { vorx::set_row_pitch(0xFFA0); }, {"out 3D4 5013"}},
        PortCase{"start_address_high_then_low",
                 nullptr,
                 [] { vorx::set_start_address(16080); },
                 {"out 3D4 3E0C", "out 3D4 D00D"}},
        PortCase{"write_mode_0", nullptr, [] { vorx::select_write_mode_0(); }, {"out 3CE 0005"}},
        PortCase{"write_mode_1", nullptr, [] { vorx::select_write_mode_1(); }, {"out 3CE 0105"}},
        PortCase{"write_mode_3", nullptr, [] { vorx::select_write_mode_3(); }, {"out 3CE 0305"}},
        // Write mode 2 keeps the other bits of the mode register (here read mode 1, bit 6).
        PortCase{"write_mode_2_keeps_other_bits",
                 [] { machine::out16(0x3CE, 0x4B05); },
                 [] { vorx::select_write_mode_2(); },
                 {"out 3CE 05", "in 3CF 4B", "out 3CF 4A"}},
        PortCase{"attribute_register",
                 nullptr,
                 [] { vorx::set_attribute_register(3, 7); },
                 {"out 3C0 03", "out 3C0 07", "out 3C0 20"}},
        PortCase{
            "plot_sets_bit_mask_only", nullptr, [] { vorx::plot_pixel_80(0, 7, 2, 9); }, {"out 3CE 08", "out 3CF 01"}},
        PortCase{
            "plot_160_bit_mask", nullptr, [] { vorx::plot_pixel_160(0, 653, 1, 9); }, {"out 3CE 08", "out 3CF 04"}},
        PortCase{"copy_selects_write_mode_1_once", nullptr, [] { vorx::copy_logo(0); }, {"out 3CE 0105"}},
        PortCase{"identity_attributes", nullptr, [] { vorx::set_identity_attributes(); },
                 [] {
                     // Expects 48 writes: for each of the 16 palette registers its index, the same
                     // number as its value, then 20h, which turns the display back on after the
                     // palette access.
                     Lines l;
                     for (int i = 0; i < 16; ++i) {
                         l.push_back("out 3C0 " + hex2(unsigned(i)));
                         l.push_back("out 3C0 " + hex2(unsigned(i)));
                         l.push_back("out 3C0 20");
                     }
                     return l;
                 }()}),
    [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// set_line_compare reads registers 7 and 9 back and changes only their line-compare bits.
struct LineCompareCase {
    // Ten bits, 0 to 1023, spread over three CRTC registers: bits 0 to 7 in 18h, bit 8 in bit 4 of
    // register 7, bit 9 in bit 6 of register 9.
    uint16_t line;
    int max_scan_line;  // register 9 before the call; -1 keeps the mode's value
};

void PrintTo(const LineCompareCase& c, std::ostream* os) {
    *os << "line " << c.line << ", register 9 " << c.max_scan_line;
}

class LineCompare : public testing::TestWithParam<LineCompareCase> {};

// The old register values are taken from the reads that set_line_compare itself makes in the
// trace; the expected new values are derived from them, so the test needs no knowledge of what the
// mode set left there.
TEST_P(LineCompare, SetsTheTenBitsAndKeepsTheRest) {
    const LineCompareCase c = GetParam();
    RunResult r = run_program(
        [&] {
            vorx::set_graphics_mode();
            if (c.max_scan_line >= 0) machine::out16(0x3D4, uint16_t((c.max_scan_line << 8) | 0x09));
            mark();
            vorx::set_line_compare(c.line);
            mark();
            // The results of in8 are dropped because the trace records them. This order of indices
            // fixes which element of the read-back list belongs to which register.
            for (uint8_t index : {0x18, 0x07, 0x09}) {
                machine::out8(0x3D4, index);
                machine::in8(0x3D5);
            }
            mark();
        },
        {.trace = true});
    ASSERT_EQ(r.exit_code, 0);
    Lines seq = ports_between_marks(r.trace, 0);
    // Two select and read pairs, then three select and write pairs, make ten accesses. The check
    // must stop the test, as fixed indices follow.
    ASSERT_EQ(seq.size(), 10u);
    EXPECT_EQ(seq[0], "out 3D4 07");
    EXPECT_EQ(seq[2], "out 3D4 09");
    // The prefix is seven characters long; once it is confirmed, substr(7) leaves just the hex
    // digits for stoul.
    ASSERT_EQ(seq[1].substr(0, 7), "in 3D5 ");
    ASSERT_EQ(seq[3].substr(0, 7), "in 3D5 ");
    unsigned old7 = std::stoul(seq[1].substr(7), nullptr, 16);
    unsigned old9 = std::stoul(seq[3].substr(7), nullptr, 16);
    if (c.max_scan_line >= 0) {
        EXPECT_EQ(old9, unsigned(c.max_scan_line));
    }
    unsigned new7 = (old7 & 0xEF) | (((c.line >> 8) & 1) << 4);
    unsigned new9 = (old9 & 0xBF) | (((c.line >> 9) & 1) << 6);
    EXPECT_EQ(seq[4], "out 3D4 18");
    EXPECT_EQ(seq[5], "out 3D5 " + hex2(c.line));
    EXPECT_EQ(seq[6], "out 3D4 07");
    EXPECT_EQ(seq[7], "out 3D5 " + hex2(new7));
    EXPECT_EQ(seq[8], "out 3D4 09");
    EXPECT_EQ(seq[9], "out 3D5 " + hex2(new9));

    // The registers hold the new values.
    Lines back = ports_between_marks(r.trace, 1);
    // Each index gives a select and a read, so the values read stand at the odd positions 1, 3 and
    // 5.
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[1], "in 3D5 " + hex2(c.line));
    EXPECT_EQ(back[3], "in 3D5 " + hex2(new7));
    EXPECT_EQ(back[5], "in 3D5 " + hex2(new9));
}

// The last case goes the other way from the second: 1023 needs both high bits set, starting from a
// register 9 of zero.
INSTANTIATE_TEST_SUITE_P(Adapter, LineCompare,
                         testing::Values(LineCompareCase{249, -1},    // start-up: bit 8 and 9 clear
                                         LineCompareCase{249, 0xFF},  // only bit 6 of 9 cleared
                                         LineCompareCase{300, -1},    // bit 8 set in register 7
                                         LineCompareCase{1023, 0x00}));

TEST(Adapter, LineCompareOfStartUpValues) {
    // Mode 10h leaves bit 4 of register 7 and bit 6 of register 9 set (line compare 0x3FF);
    // line 249 clears both.
    RunResult r = run_program(
        [] {
            vorx::set_graphics_mode();
            vorx::set_line_compare(249);
            // Marking only after the call leaves just the read-back in section 0. The checks below
            // use literal values, F9h being 249, rather than values derived from earlier reads.
            mark();
            for (uint8_t index : {0x18, 0x07, 0x09}) {
                machine::out8(0x3D4, index);
                machine::in8(0x3D5);
            }
            mark();
        },
        {.trace = true});
    Lines back = ports_between_marks(r.trace, 0);
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[1], "in 3D5 F9");
    EXPECT_EQ(std::stoul(back[3].substr(7), nullptr, 16) & 0x10, 0u);
    EXPECT_EQ(std::stoul(back[5].substr(7), nullptr, 16) & 0x40, 0u);
}

TEST(Adapter, PlotChangesOnePixelOfOneByte) {
    VideoCopy before, after;
    run_program([&] {
        graphics_screen();
        write_pattern(0, 480);
        before = copy_video(0, 480);
        // Has to come after write_pattern, which leaves write mode 0. In mode 2 the low four bits
        // of the written byte are the colour, one bit for each plane.
        vorx::select_write_mode_2();
        vorx::plot_pixel_80(0, 7, 2, 0xFC);     // y doubled: row 1 of the 160-byte rows
        vorx::plot_pixel_160(0, 653, 2, 0x03);  // bit 2 of byte 320 + 81
        after = copy_video(0, 480);
    });
    for (int p = 0; p < 4; ++p)
        for (uint32_t off = 0; off < 480; ++off) {
            // Starts from the byte as it was, so the 478 untouched offsets of each plane are
            // checked along with the two plotted ones.
            uint8_t want = before.byte(p, off);
            // Of FCh only the low nibble Ch counts, so planes 2 and 3 get a one. The pixel at x 7
            // is bit 0, and FEh keeps the other seven.
            if (off == 160) want = uint8_t((want & 0xFE) | ((0xC >> p) & 1));  // colour 12
            // Offset 401 is 2 * 160 + 81. Colour 3 sets bit 2 in planes 0 and 1 and clears it in
            // planes 2 and 3.
            if (off == 401) want = uint8_t((want & 0xFB) | (((0x3 >> p) & 1) << 2));
            ASSERT_EQ(after.byte(p, off), want) << "plane " << p << " offset " << off;
        }
}

// copy_logo(p) writes bytes p..p+79 of rows 100..126 from the logo store and nothing else.
TEST(Adapter, CopyLogoWritesOnlyItsBand) {
    // The left edge, an odd byte position, and the rightmost position at which 80 bytes still fit
    // a 160-byte row.
    for (uint16_t p : {0, 37, 80}) {
        VideoCopy band;
        run_program([&] {
            graphics_screen();
            // 2160 bytes are the 27 logo rows of 80 bytes.
            write_pattern(vorx::logo_store, 2160);
            vorx::copy_logo(p);
            band = copy_video(15840, 4800);  // rows 99..128
        });
        for (int plane = 0; plane < 4; ++plane)
            for (uint32_t off = 15840; off < 15840 + 4800; ++off) {
                int row = int(off / 160), byte = int(off % 160);
                bool inside = row >= 100 && row <= 126 && byte >= p && byte < p + 80;
                // Row 101, byte p + 2 must come from 56000 + 80 + 2 = 56082. Outside the band zero
                // is expected, the state after the mode set, so a stray write in the neighbouring
                // rows shows up.
                uint8_t want = inside ? pattern(plane, 56000u + 80u * uint32_t(row - 100) + uint32_t(byte - p)) : 0;
                ASSERT_EQ(band.byte(plane, off), want) << "p " << p << " offset " << off;
            }
    }
}

// The folded background store and the tail fill a slot's rows 127..345; nothing else changes.
TEST(Adapter, FillSlotBackgroundUnfoldsTheStore) {
    VideoCopy area;
    run_program([&] {
        graphics_screen();
        // The store occupies the right halves, bytes 80 to 159, of rows 0 to 99; each holds two
        // background rows of 40 bytes.
        for (uint16_t r = 0; r < 100; ++r) write_pattern(uint16_t(160 * r + 80), 80);
        write_pattern(vorx::background_tail, 1600);
        vorx::fill_slot_background(1);
        area = copy_video(16000, 40000);
    });
    for (int plane = 0; plane < 4; ++plane)
        for (uint32_t off = 16000; off < 56000; ++off) {
            int row = int(off / 160), byte = int(off % 160);
            uint8_t want = 0;
            // Slot 1 is bytes 40 to 79 of a row. Rows 127 to 345 are 219 background rows, 200 from
            // the store and 19 from the tail.
            if (byte >= 40 && byte < 80 && row >= 127 && row <= 345) {
                int bg_row = row - 127, b = byte - 40;
                // Row 130, byte 45 is background row 3, byte 5: 160 * 1 + 80 + 40 * 1 + 5 = 285.
                // Row 327 is background row 200, the first taken from the tail at 58160.
                uint32_t source = bg_row < 200 ? uint32_t(160 * (bg_row / 2) + 80 + 40 * (bg_row % 2) + b)
                                               : uint32_t(58160 + 40 * (bg_row - 200) + b);
                want = pattern(plane, source);
            }
            ASSERT_EQ(area.byte(plane, off), want) << "offset " << off;
        }
}

TEST(Adapter, CopySlotPairMovesRows127To346) {
    // Both directions are tried, right half to left and left half to right.
    for (std::pair<uint16_t, uint16_t> p : {std::pair<uint16_t, uint16_t>{80, 0}, {0, 80}}) {
        const uint16_t from = p.first, to = p.second;  // (clang 14 lambdas cannot capture structured bindings)
        VideoCopy area;
        run_program([&] {
            graphics_screen();
            write_pattern(16000, 40000);
            vorx::copy_slot_pair(from, to);
            area = copy_video(16000, 40000);
        });
        for (int plane = 0; plane < 4; ++plane)
            for (uint32_t off = 16000; off < 56000; ++off) {
                int row = int(off / 160), byte = int(off % 160);
                bool target = row >= 127 && row <= 346 && byte >= to && byte < to + 80;
                // The source lies in the same row, shifted by from - to: with 80 to 0, offset
                // 20325 takes its byte from 20405. Elsewhere the old pattern must survive, the
                // source half included.
                uint8_t want = target ? pattern(plane, off - to + from) : pattern(plane, off);
                ASSERT_EQ(area.byte(plane, off), want) << "from " << from << " offset " << off;
            }
    }
}

// The rectangle under the selection bar (16 rows from row 132 + 12 x line, 38 bytes) goes into
// highlight_save and comes back whatever was drawn over it meanwhile.
TEST(Adapter, HighlightBackgroundSavedAndRestored) {
    VideoCopy saved, restored;
    run_program([&] {
        graphics_screen();
        write_pattern(16000, 40000);
        vorx::save_highlight_background(81, 16);
        saved = copy_video(vorx::highlight_save, 608);
        // Wipes rows 100 to 349 but stops at offset 56000, below the saved copy at 59768. Whatever
        // pattern is found afterwards can therefore only come from the restore.
        fill_video(16000, 40000, 0x00);
        vorx::restore_highlight_background(81, 16);
        restored = copy_video(16000, 40000);
    });
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t r = 0; r < 16; ++r)
            for (uint32_t b = 0; b < 38; ++b)
                ASSERT_EQ(saved.byte(plane, 59768 + 38 * r + b), pattern(plane, 160 * (324 + r) + 81 + b));
        for (uint32_t off = 16000; off < 56000; ++off) {
            uint32_t row = off / 160, byte = off % 160;
            // Bytes 81 to 118 are the 38 saved columns; the rest must still be zero, so a restore
            // that spills over its rectangle fails.
            bool inside = row >= 324 && row <= 339 && byte >= 81 && byte < 119;
            ASSERT_EQ(restored.byte(plane, off), inside ? pattern(plane, off) : 0) << "offset " << off;
        }
    }
}

// wait_vertical_retrace returns once a retrace has ended: one frame apart when called in a row.
TEST(Adapter, RetraceWaitsOneFrameApart) {
    RunResult r = run_program(
        [] {
            vorx::set_graphics_mode();
            // This first wait may begin anywhere within a frame, so it stays outside the marks and
            // only lines the program up with the retrace.
            vorx::wait_vertical_retrace();
            mark();
            for (int i = 0; i < 5; ++i) {
                vorx::wait_vertical_retrace();
                mark();
            }
        },
        {.trace = true});
    // Six marks enclose five sections, numbered 0 to 4.
    for (int n = 0; n < 5; ++n) {
        Lines l = lines_between_marks(r.trace, n);
        int frames = 0;
        // rfind with position 0 tests for the prefix only; the result of the comparison adds 1 for
        // each frame line.
        for (const std::string& line : l) frames += line.rfind("frame ", 0) == 0;
        EXPECT_EQ(frames, 1) << "between retrace " << n << " and " << n + 1;
    }
}

}  // namespace
