// Page turns seen frame by frame, the state they leave, the turns that are refused, and the two
// marker rows of the panel.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "program/input/input.h"
#include "support/display_harness.h"
#include "support/magazine.h"

namespace {

using namespace display_test;
using vorx::state;

uint16_t start_address() {
    machine::out8(0x3D4, 0x0C);
    uint16_t high = machine::in8(0x3D5);
    machine::out8(0x3D4, 0x0D);
    return uint16_t((high << 8) | machine::in8(0x3D5));
}

int count_start_address_writes(const std::vector<std::string>& ports) {
    int n = 0;
    for (const std::string& l : ports) n += l.size() == 12 && l.rfind("out 3D4 ", 0) == 0 && l.substr(10) == "0C";
    return n;
}

struct TurnCase {
    const char* name;
    uint16_t scroll_state;
    int8_t direction;
    int16_t current_page;
    std::array<int, 4> slots_after;  // the pages the four slots hold after the turn
    int jump;                        // the position jumped to before the page is drawn, or -1
    int slide_from, slide_to;
    uint16_t state_after;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class PageTurn : public testing::TestWithParam<TurnCase> {};

// Every frame of a turn shows either the view before it or the view after it at one scroll
// position: no half-drawn page is ever seen. The logo stands still. The view moves one byte
// (8 pixels) a frame, 40 steps after the first, which repeats the position in view; a jump
// moves it to the other end of the strip without changing the picture.
TEST_P(PageTurn, FrameByFrame) {
    const TurnCase c = GetParam();
    test_support::Magazine mag({}, standard_entries());
    uint16_t address_after = 0;
    int16_t page_after = -1;
    uint16_t state_after = 99;
    RunResult r = run_program(
        [&] {
            set_up_screen();
            set_up_view(c.current_page, 10, c.scroll_state, false);
            record(true);
            mark();
            vorx::turn_page(c.direction);
            mark();
            settle();
            record(false);
            address_after = start_address();
            page_after = state().current_page;
            state_after = state().scroll_state;
        },
        {.directory = mag.path().string(), .trace = true});
    ASSERT_EQ(r.exit_code, 0);

    int c_after = c.current_page + (c.direction == 1 ? 1 : -1);
    EXPECT_EQ(page_after, c_after);
    EXPECT_EQ(state_after, c.state_after);
    EXPECT_EQ(address_after, 16000 + 40 * c.state_after);
    EXPECT_EQ(count_start_address_writes(ports_between_marks(r.trace, 0)), c.jump >= 0 ? 42 : 41);

    // Every frame matches the view after the turn at some position. Before the slide starts the
    // screen shows the pages in view before the turn, which stand unchanged in the after-view at
    // the slide's first position: the incoming page is drawn out of view, and a jump moves the
    // view onto a copy of the same pair.
    ExpectedView after(c.slots_after, false);
    std::vector<std::pair<int, int>> runs;  // position, frames in a row
    for (size_t f = 0; f < r.frames.size(); ++f) {
        IndexedPicture shot = indexed(r.frames[f]);
        ASSERT_EQ(logo_mismatches(shot), 0) << "frame " << f;
        int p = after.matching_position(shot);
        ASSERT_NE(p, -1) << "frame " << f << " shows a page area that is not the view at any position";
        if (!runs.empty() && runs.back().first == p)
            ++runs.back().second;
        else
            runs.push_back({p, 1});
    }
    std::vector<int> want;
    int step = c.slide_from < c.slide_to ? 1 : -1;
    for (int p = c.slide_from;; p += step) {
        want.push_back(p);
        if (p == c.slide_to) break;
    }
    std::vector<int> got;
    for (auto [p, n] : runs) got.push_back(p);
    ASSERT_EQ(got, want);
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i].second, 1) << "position " << runs[i].first << " lasted more than one frame";

    // The position row: a forward turn to page c + 1 fills block c, a backward turn clears
    // block c - 1.
    IndexedPicture last = indexed(r.frames.back());
    const uint8_t colours[8] = {4, 5, 6, 7, 7, 6, 5, 4};
    int block = c.direction == 1 ? c.current_page : c.current_page - 1;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(last.at(48 + 4 * block + i, 276 + j), c.direction == 1 ? colours[j] : 4);
}

INSTANTIATE_TEST_SUITE_P(Turns, PageTurn,
                         testing::Values(TurnCase{"state0_forward", 0, 1, 3, {3, 4, 5, -1}, -1, 0, 40, 1},
                                         TurnCase{"state0_backward_jumps_to_80", 0, -1, 3, {3, 2, 3, 4}, 80, 80, 40, 1},
                                         TurnCase{"state1_forward", 1, 1, 3, {-1, 3, 4, 5}, -1, 40, 80, 2},
                                         TurnCase{"state1_backward", 1, -1, 3, {2, 3, 4, -1}, -1, 40, 0, 0},
                                         TurnCase{"state2_forward_jumps_to_0", 2, 1, 3, {3, 4, 5, 4}, 0, 0, 40, 1},
                                         TurnCase{"state2_backward", 2, -1, 3, {-1, 2, 3, 4}, -1, 80, 40, 1}),
                         [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// The contents from page 0: five forward turns go through states 1, 2, 1, 2, 1; the third and
// fifth start from state 2 and jump; the last leaves contents pages 5 and 6 in view.
TEST(Turns, FiveForwardTurnsOfTheContents) {
    test_support::Magazine mag({}, standard_entries());
    std::vector<uint16_t> states;
    std::vector<int16_t> pages;
    machine::Picture final_picture;
    RunResult r = run_program(
        [&] {
            set_up_screen();
            set_up_view(0, 6, 0, true);
            vorx::mark_page_count(1);
            for (int t = 0; t < 5; ++t) {
                mark();
                vorx::turn_page(1);
                states.push_back(state().scroll_state);
                pages.push_back(state().current_page);
            }
            mark();
            vorx::turn_page(1);  // beyond the last pair: refused
            mark();
            settle();
            final_picture = shown();
        },
        {.directory = mag.path().string(), .trace = true});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(states, (std::vector<uint16_t>{1, 2, 1, 2, 1}));
    EXPECT_EQ(pages, (std::vector<int16_t>{1, 2, 3, 4, 5}));
    std::vector<int> writes;
    for (int t = 0; t < 5; ++t) writes.push_back(count_start_address_writes(ports_between_marks(r.trace, t)));
    EXPECT_EQ(writes, (std::vector<int>{41, 41, 42, 41, 42}));
    EXPECT_TRUE(ports_between_marks(r.trace, 5).empty());

    IndexedPicture shot = indexed(final_picture);
    EXPECT_EQ(logo_mismatches(shot), 0);
    EXPECT_EQ(ExpectedView({-1, 5, 6, -1}, true).page_area_mismatches(shot, 40), 0);
    EXPECT_EQ(panel_mismatches(shot), 0);
    // Both marker rows show five blocks at the last position.
    const uint8_t colours[8] = {4, 5, 6, 7, 7, 6, 5, 4};
    const IndexedPicture& p = shot;
    for (int row_start : {265, 276})
        for (int j = 0; j < 8; ++j)
            for (int x = 48; x < 48 + 4 * 6; ++x)
                ASSERT_EQ(p.at(x, row_start + j), x < 68 ? colours[j] : panel_colour(x, row_start + j - 250))
                    << "marker row " << row_start << " pixel " << x << "," << j;
}

// Turns past either end change nothing: no port is touched, no state changes, with a mouse
// present not even the pointer.
struct RefusedCase {
    int16_t current_page;
    int16_t page_count;
    int8_t direction;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << "page " << c.current_page << " of " << c.page_count << ", direction " << int(c.direction);
}

class RefusedTurn : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTurn, TouchesNothing) {
    const RefusedCase c = GetParam();
    int16_t page = -1;
    uint16_t scroll = 99;
    RunResult r = run_program(
        [&] {
            vorx::set_graphics_mode();
            vorx::mouse_reset();
            state().current_page = c.current_page;
            state().page_count = c.page_count;
            state().scroll_state = 1;
            mark();
            vorx::turn_page(c.direction);
            mark();
            page = state().current_page;
            scroll = state().scroll_state;
        },
        {.trace = true, .mouse = true});
    ASSERT_EQ(r.exit_code, 0);
    for (const std::string& line : lines_between_marks(r.trace, 0))
        EXPECT_EQ(line.rfind("frame ", 0), 0u) << "touched: " << line;
    EXPECT_EQ(page, c.current_page);
    EXPECT_EQ(scroll, 1);
}

INSTANTIATE_TEST_SUITE_P(Turns, RefusedTurn,
                         testing::Values(RefusedCase{0, 6, -1}, RefusedCase{5, 6, 1}, RefusedCase{0, 1, 1},
                                         RefusedCase{0, 1, -1}, RefusedCase{0, 0, 1}));

// With a mouse, the pointer is taken off the screen before the slots are copied and drawn, and
// stands at the mouse in the new view afterwards: no copy of it is left anywhere. The mouse is
// over the right-hand page, whose slot the jump from state 2 copies into view.
TEST(Turns, PointerFollowsTheTurn) {
    test_support::Magazine mag({}, standard_entries());
    machine::Picture picture;
    uint16_t column = 0, row = 0;
    uint8_t shape[8] = {};
    RunResult r = run_program(
        [&] {
            set_up_screen();
            vorx::build_cursor_shape();
            vorx::mouse_reset();
            vorx::set_mouse_ranges(0, 127, 632, 443);
            machine::mouse_move(running_machine(), 400, 150);
            set_up_view(3, 10, 2, false);
            vorx::poll_mouse(2);  // draws the pointer at the mouse
            vorx::turn_page(1);   // from state 2: the visible pair is copied first
            settle();
            picture = shown();
            column = state().mouse_column;
            row = state().mouse_row;
            std::memcpy(shape, state().cursor_shape, 8);
        },
        {.directory = mag.path().string(), .mouse = true});
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_GE(column, 40u);
    ASSERT_GE(row, 127u);
    ASSERT_LT(row, 340u);
    IndexedPicture shot = indexed(picture);
    int x0 = 8 * column, y0 = row - 100;
    for (int k = 0; k < 7; ++k)
        for (int i = 0; i < 8; ++i)
            if ((shape[k] >> (7 - i)) & 1) {
                EXPECT_EQ(shot.at(x0 + i, y0 + k), 15) << "pointer pixel " << i << "," << k;
                shot.pixels[size_t(y0 + k) * 640 + size_t(x0 + i)] = 0xEE;  // not compared below
            }
    int pointer_pixels = 0;
    for (int k = 0; k < 7; ++k) pointer_pixels += __builtin_popcount(shape[k]);
    EXPECT_EQ(ExpectedView({3, 4, 5, 4}, false).page_area_mismatches(shot, 40), pointer_pixels)
        << "only the pointer may differ from the pages";
    EXPECT_EQ(logo_mismatches(shot), 0);
}

// The page-count row: blocks 0 .. page_count - 2 drawn, then cleared to colour 4, exactly.
TEST(Markers, PageCountRowDrawnAndCleared) {
    test_support::Magazine mag({}, standard_entries());
    machine::Picture drawn, cleared, single;
    RunResult r = run_program(
        [&] {
            set_up_screen();
            state().page_count = 6;
            vorx::mark_page_count(1);
            settle();
            drawn = shown();
            vorx::mark_page_count(-1);
            settle();
            cleared = shown();
            state().page_count = 1;
            vorx::mark_page_count(1);
            settle();
            single = shown();
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(r.exit_code, 0);
    const uint8_t colours[8] = {4, 5, 6, 7, 7, 6, 5, 4};
    IndexedPicture d = indexed(drawn), c = indexed(cleared), s = indexed(single);
    for (int j = -1; j <= 8; ++j)
        for (int x = 40; x < 80; ++x) {
            int y = 265 + j;
            uint8_t panel = panel_colour(x, y - 250);
            bool in_blocks = j >= 0 && j < 8 && x >= 48 && x < 68;
            ASSERT_EQ(d.at(x, y), in_blocks ? colours[j] : panel) << x << "," << y;
            ASSERT_EQ(c.at(x, y), in_blocks ? 4 : panel) << x << "," << y;
            ASSERT_EQ(s.at(x, y), c.at(x, y)) << "page count 1 draws no block";
        }
    EXPECT_EQ(panel_mismatches(d), 0);
}

// The view and the start address: the copy of the visible pair at the other end, shown there,
// is the same picture.
TEST(Turns, CopiedPairShowsTheSamePicture) {
    test_support::Magazine mag({}, standard_entries());
    machine::Picture before, after;
    run_program(
        [&] {
            set_up_screen();
            set_up_view(0, 6, 0, true);
            before = shown();
            vorx::copy_slot_pair(0, 80);
            vorx::copy_logo(80);
            vorx::set_start_address(16080);
            settle();
            after = shown();
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(machine::picture_rgb(before).size(), 640u * 350u * 3u);
    EXPECT_EQ(machine::picture_rgb(before), machine::picture_rgb(after));
}

}  // namespace
