// Pages in their slots as the screen shows them: background, section pictures on contents pages,
// text in colour 1; the selection bar in colour 5 with the text showing through; and the register
// writes that frame the section picture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "support/display_harness.h"
#include "support/magazine.h"

namespace {

using namespace display_test;
using vorx::state;

struct ViewCase {
    const char* name;
    int16_t current_page;
    uint16_t scroll_state;
    bool contents;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class PagesOnScreen : public testing::TestWithParam<ViewCase> {};

TEST_P(PagesOnScreen, PixelByPixel) {
    const ViewCase c = GetParam();
    test_support::Magazine mag({}, standard_entries());
    machine::Picture picture;
    RunResult r = run_program(
        [&] {
            set_up_screen();
            set_up_view(c.current_page, 44, c.scroll_state, c.contents);
            picture = shown();
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(r.exit_code, 0);
    IndexedPicture shot = indexed(picture);
    std::array<int, 4> slots{-1, -1, -1, -1};
    slots[c.scroll_state] = c.current_page;
    slots[c.scroll_state + 1] = c.current_page + 1;
    ExpectedView view(slots, c.contents);
    EXPECT_EQ(logo_mismatches(shot), 0);
    EXPECT_EQ(view.page_area_mismatches(shot, 40 * c.scroll_state), 0);
    EXPECT_EQ(panel_mismatches(shot), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, PagesOnScreen,
                         testing::Values(ViewCase{"contents_pages_0_1_with_pictures", 0, 0, true},
                                         ViewCase{"contents_page_2_has_no_picture", 2, 1, true},
                                         ViewCase{"contents_pages_5_6", 5, 2, true},
                                         ViewCase{"article_pages_have_no_pictures", 0, 1, false},
                                         // Page 44 runs past the end of page_text: blank glyphs from byte 30001 on.
                                         ViewCase{"last_pages_of_the_buffer", 43, 2, false}),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// The selection bar: a band of colour 5 over the line with its characters in colour 1; the four
// rows above it and everything else unchanged; restoring the saved rectangle brings the page back.
struct BarCase {
    uint16_t highlight_column;
    uint16_t line;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << "column " << c.highlight_column << ", line " << c.line; }

class SelectionBar : public testing::TestWithParam<BarCase> {};

TEST_P(SelectionBar, ColourFiveWithTheTextShowingThrough) {
    const BarCase c = GetParam();
    test_support::Magazine mag({}, standard_entries());
    machine::Picture with_bar, restored;
    RunResult r = run_program(
        [&] {
            set_up_screen();
            set_up_view(0, 6, 0, true);
            uint16_t column = uint16_t(40 * c.highlight_column + 1);
            vorx::save_highlight_background(column, c.line);
            vorx::draw_selection_bar(column, c.line, uint16_t(680 * c.highlight_column + 40 * c.line));
            settle();
            with_bar = shown();
            vorx::restore_highlight_background(column, c.line);
            settle();
            restored = shown();
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(r.exit_code, 0);
    ExpectedView view({0, 1, -1, -1}, true);
    IndexedPicture bar = indexed(with_bar);
    int first_x = 8 * (40 * c.highlight_column + 1);
    int top = 36 + 12 * c.line;  // scan line of the band's first row
    int wrong = 0;
    for (int y = 27; y < 250; ++y)
        for (int x = 0; x < 640; ++x) {
            bool in_band = y >= top && y < top + 12 && x >= first_x && x < first_x + 304;
            if (!in_band) continue;
            int j = (x - first_x) / 8;
            uint8_t ch = text_byte(uint32_t(680 * c.highlight_column + 40 * c.line + j));
            bool ink = (font_row(ch, y - top) >> (7 - x % 8)) & 1;
            wrong += bar.at(x, y) != (ink ? 1 : 5);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the bar";
    // Outside the band the picture is the page as drawn.
    IndexedPicture masked = bar;
    for (int y = top; y < top + 12; ++y)
        for (int x = first_x; x < first_x + 304; ++x) masked.pixels[size_t(y) * 640 + size_t(x)] = 0xEE;
    int outside = view.page_area_mismatches(masked, 0);
    int band_pixels = 12 * 304;
    EXPECT_EQ(outside, band_pixels) << "only the band may differ from the page";
    EXPECT_EQ(view.page_area_mismatches(indexed(restored), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, SelectionBar, testing::Values(BarCase{0, 0}, BarCase{1, 16}, BarCase{0, 7}));

// draw_section_picture leaves map mask, enable set/reset and bit mask at 0xFF whether or not the
// page has a picture; draw_page on an article page never calls it.
struct SectionRegisterCase {
    const char* name;
    uint8_t contents_mode;
    uint16_t page;
    std::vector<std::string> expected;  // port writes up to the first glyph's write mode
};

void PrintTo(const SectionRegisterCase& c, std::ostream* os) { *os << c.name; }

class SectionRegisters : public testing::TestWithParam<SectionRegisterCase> {};

TEST_P(SectionRegisters, FramedByItsRegisterWrites) {
    const SectionRegisterCase c = GetParam();
    test_support::Magazine mag({}, standard_entries());
    RunResult r = run_program(
        [&] {
            vorx::load_section_pictures();
            vorx::set_graphics_mode();
            vorx::set_row_pitch(0xFFA0);
            state().contents_mode = c.contents_mode;
            mark();
            vorx::draw_page(c.page, 1);
            mark();
        },
        {.directory = mag.path().string(), .trace = true});
    ASSERT_EQ(r.exit_code, 0);
    std::vector<std::string> ports = ports_between_marks(r.trace, 0);
    // Up to the write mode 3 that the text begins with.
    std::vector<std::string> head;
    for (const std::string& l : ports) {
        if (l == "out 3CE 0305") break;
        head.push_back(l);
    }
    EXPECT_EQ(head, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SectionRegisters,
    testing::Values(SectionRegisterCase{"article_page", 0, 0, {"out 3CE 0105"}},
                    SectionRegisterCase{
                        "contents_page_without_picture",
                        1,
                        2,
                        {"out 3CE 0105", "out 3CE 0005", "out 3C4 FF02", "out 3CE FF01", "out 3CE FF08"}},
                    SectionRegisterCase{
                        "contents_page_with_picture",
                        1,
                        4,
                        {"out 3CE 0105", "out 3CE 0005", "out 3C4 0102", "out 3CE 0001", "out 3CE FF08", "out 3C4 0202",
                         "out 3CE 0001", "out 3CE FF08", "out 3C4 0402", "out 3CE 0001", "out 3CE FF08", "out 3C4 0802",
                         "out 3CE 0001", "out 3CE FF08", "out 3C4 FF02", "out 3CE FF01", "out 3CE FF08"}}),
    [](const testing::TestParamInfo<SectionRegisterCase>& info) { return std::string(info.param.name); });

// The blit of a section picture into slot 2 touches bytes 80..119 of rows 127..176 only.
TEST(Pages, SectionBlitStaysInsideItsSlot) {
    test_support::Magazine mag({}, standard_entries());
    VideoCopy v;
    run_program(
        [&] {
            vorx::load_section_pictures();
            vorx::set_graphics_mode();
            vorx::set_row_pitch(0xFFA0);
            fill_video(16000, 40000, 0xFF);
            vorx::select_write_mode_0();
            vorx::blit_section_picture(80, 127, 3);
            machine::out16(0x3C4, 0xFF02);
            v = copy_video(16000, 40000);
        },
        {.directory = mag.path().string()});
    for (uint32_t off = 16000; off < 56000; ++off) {
        int row = int(off / 160), byte = int(off % 160);
        bool inside = row >= 127 && row <= 176 && byte >= 80 && byte < 120;
        for (int bit = 0; bit < 8; ++bit) {
            int want = inside ? section_colour(3, 8 * (byte - 80) + 7 - bit, row - 127) : 15;
            ASSERT_EQ(v.colour(off, bit), want) << "offset " << off << " bit " << bit;
        }
    }
}

}  // namespace
