// The software pointer on the split, scrolled screen, checked in the pictures the machine shows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "program/input/input.h"
#include "program/input/screen.h"
#include "program/state.h"
#include "support/harness.h"

namespace {

using harness::Run;

// The pointer as it must look: seven rows, hot spot top left.
const char* const pointer_picture[7] = {
    "XX......",  //
    "XXXX....",  //
    "XXXXXX..",  //
    "XXXXXXX.",  //
    "XXXXX...",  //
    "XXX.XX..",  //
    ".....XX.",  //
};

constexpr uint8_t scroll_colour = 2;
constexpr uint8_t panel_colour = 9;

struct Place {
    const char* name;
    uint16_t column, row, scroll;
};
void PrintTo(const Place& c, std::ostream* os) { *os << c.name; }

// Scroll area at the three scroll offsets, bottom panel, across the split line (rows 345..349
// above it, 350 and 351 below), and the lowest row the mouse range allows.
const Place places[] = {
    {"scroll_0", 10, 200, 0},    {"scroll_40", 33, 127, 40},        {"scroll_80", 79, 300, 80}, {"panel", 5, 400, 0},
    {"straddling", 20, 345, 40}, {"straddling_at_80", 41, 347, 80}, {"lowest", 0, 443, 80},
};

class PointerPlace : public ::testing::TestWithParam<Place> {};

TEST_P(PointerPlace, DrawnInColour15AtItsPlaceAndErasedCleanly) {
    const Place place = GetParam();
    harness::Run run;
    auto& steps = run.steps;
    for (const char* name : {"before", "drawn", "erased"}) {
        steps.push_back(harness::idle());
        steps.push_back(harness::wait(2));
        steps.push_back(harness::shot(name));
        harness::press(steps, harness::key_a);
    }
    int code = run.start([place] {
        screen::setup();
        screen::fill(16000, 55999, scroll_colour);
        screen::fill(0, 15999, panel_colour);
        vorx::set_start_address(uint16_t(16000 + place.scroll));
        vorx::mouse_reset();
        vorx::build_cursor_shape();
        screen::pause();
        vorx::draw_pointer(uint16_t(place.column + place.scroll), place.row, place.column);
        screen::pause();
        vorx::erase_pointer(uint16_t(place.column + place.scroll), place.row, place.column);
        screen::pause();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    const machine::Picture &before = run.shots["before"], &drawn = run.shots["drawn"], &erased = run.shots["erased"];
    ASSERT_EQ(drawn.width, 640);
    ASSERT_EQ(drawn.height, 350);

    // Whatever part of the screen holds a pointer row, it is shown at scan line row - 100 + k.
    int top = place.row - 100;
    int left = 8 * place.column;
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            int k = y - top, b = x - left;
            bool ink = k >= 0 && k < 7 && b >= 0 && b < 8 && pointer_picture[k][b] == 'X';
            if (ink)
                ASSERT_EQ(screen::colour_at(drawn, x, y), 15) << "x " << x << " y " << y;
            else
                ASSERT_EQ(harness::pixel(drawn, x, y), harness::pixel(before, x, y)) << "x " << x << " y " << y;
            ASSERT_EQ(harness::pixel(erased, x, y), harness::pixel(before, x, y)) << "x " << x << " y " << y;
        }
    }
    // The test screen itself: scroll area above the split, panel below it.
    EXPECT_EQ(screen::colour_at(before, 300, 100), scroll_colour);
    EXPECT_EQ(screen::colour_at(before, 300, 300), panel_colour);
}

INSTANTIATE_TEST_SUITE_P(Places, PointerPlace, ::testing::ValuesIn(places),
                         [](const auto& info) { return std::string(info.param.name); });

// One background only: a pointer drawn twice in the same place keeps its own picture as the
// background, so erasing it leaves the pointer on the screen.
TEST(Pointer, DrawnTwiceWithoutEraseLeavesAStalePointerBehind) {
    harness::Run run;
    auto& steps = run.steps;
    for (const char* name : {"before", "after"}) {
        steps.push_back(harness::idle());
        steps.push_back(harness::wait(2));
        steps.push_back(harness::shot(name));
        harness::press(steps, harness::key_a);
    }
    int code = run.start([] {
        screen::setup();
        screen::fill(16000, 55999, scroll_colour);
        vorx::set_start_address(16000);
        vorx::mouse_reset();
        vorx::build_cursor_shape();
        screen::pause();
        vorx::draw_pointer(30, 200, 30);
        vorx::draw_pointer(30, 200, 30);
        vorx::erase_pointer(30, 200, 30);
        screen::pause();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    const machine::Picture &before = run.shots["before"], &after = run.shots["after"];
    for (int k = 0; k < 7; ++k)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(screen::colour_at(after, 240 + b, 100 + k), pointer_picture[k][b] == 'X' ? 15 : scroll_colour)
                << "row " << k << " pixel " << b;
    EXPECT_EQ(screen::colour_at(before, 240, 100), scroll_colour);
}

// The pointer follows the host's mouse: the driver's vertical coordinate is the virtual row,
// and the pointer is drawn at the scroll offset of the scroll state the wait was given.
TEST(Pointer, FollowsTheMouseDuringAWait) {
    harness::Run run;
    auto& steps = run.steps;
    steps.push_back(harness::idle());
    steps.push_back(harness::mouse(85, 150));  // byte column 10, virtual row 250
    steps.push_back(harness::wait(3));
    steps.push_back(harness::idle());
    steps.push_back(harness::wait(2));
    steps.push_back(harness::shot("shown"));
    harness::press(steps, harness::key_a);
    uint16_t column = 0, row = 0, scroll = 0;
    int code = run.start([&] {
        screen::setup();
        screen::fill(16000, 55999, scroll_colour);
        screen::fill(0, 15999, panel_colour);
        vorx::set_start_address(16040);
        vorx::mouse_reset();
        vorx::set_mouse_ranges(0, 127, 632, 443);
        vorx::build_cursor_shape();
        vorx::install_keyboard_handler();
        vorx::ProgramState& s = vorx::state();
        s.mouse_click = 0;
        vorx::wait_input(1);
        column = s.pointer_column;
        row = s.pointer_row;
        scroll = s.pointer_scroll;
        vorx::remove_keyboard_handler();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    const machine::Picture& shown = run.shots["shown"];
    EXPECT_EQ(column, 10);
    EXPECT_EQ(row, 250);
    EXPECT_EQ(scroll, 40);
    for (int k = 0; k < 7; ++k)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(screen::colour_at(shown, 80 + b, 150 + k), pointer_picture[k][b] == 'X' ? 15 : scroll_colour)
                << "row " << k << " pixel " << b;
}

}  // namespace
