// Mouse polling: the driver calls, the coordinates, the buttons, and the wait they end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/input/input.h"
#include "program/input/screen.h"
#include "program/state.h"
#include "support/harness.h"

namespace {

using harness::Run;

// Runs small programs against the emulated machine and compares what the mouse code did with what
// the mouse driver should have been asked and should have answered. The test body queues host
// input first, then passes a lambda to start, which runs it as the program until exit_program and
// returns the exit code. Results leave the lambda through captured references, so they are checked
// after that code is known to be 0. Where calls matter, trace marks taken inside the program cut
// out the stretch to be counted.
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for a prefix; the comparison adds 1 or 0.
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST(Mouse, DriverCallsOfResetHideAndRanges) {
    harness::Run run;
    run.keep_trace = true;
    int16_t present = 0;
    int code = run.start([&] {
        vorx::mouse_reset();
        present = vorx::state().mouse_present;
        vorx::mouse_hide();
        // The arguments are least x, least y, greatest x, greatest y. The driver takes them per
        // axis: function 7 gets 0 and 632 (0x278), function 8 gets 127 (0x7F) and 443 (0x1BB).
        vorx::set_mouse_ranges(0, 127, 632, 443);
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    // The driver answers a reset with AX = FFFF when it is there, which reads as -1 in a signed
    // 16-bit field.
    EXPECT_EQ(present, -1);
    std::vector<std::string> calls;
    for (const auto& l : run.trace_lines())
        if (l.rfind("int 33 ", 0) == 0) calls.push_back(l);
    // Comparing the whole list checks the order too, and that no further driver call was made.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "int 33 AX=0000 BX=0000 CX=0000 DX=0000 SI=0000 DI=0000",
                         "int 33 AX=0002 BX=0000 CX=0000 DX=0000 SI=0000 DI=0000",
                         "int 33 AX=0007 BX=0000 CX=0000 DX=0278 SI=0000 DI=0000",
                         "int 33 AX=0008 BX=0000 CX=007F DX=01BB SI=0000 DI=0000",
                     }));
}

// Host pointer positions and the byte column and virtual row the program sees.
struct Position {
    int x, scan_line;
    uint16_t column, row;
};
const Position positions[] = {
    {0, 27, 0, 127},     {7, 100, 0, 200},    {8, 100, 1, 200},  {631, 249, 78, 349},
    {632, 250, 79, 350}, {639, 349, 79, 443}, {300, 0, 37, 127},
};

TEST(Mouse, PollGivesByteColumnsAndVirtualRowsWithinTheRanges) {
    harness::Run run;
    auto& steps = run.steps;
    for (const Position& p : positions) {
        steps.push_back(harness::idle());
        // The move is queued ahead of the key that ends the program's pause, so the poll after
        // that pause sees this position.
        steps.push_back(harness::mouse(p.x, p.scan_line));
        harness::press(steps, harness::key_a);
    }
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    int code = run.start([&] {
        screen::setup();
        vorx::mouse_reset();
        vorx::set_mouse_ranges(0, 127, 632, 443);
        vorx::build_cursor_shape();
        for (size_t i = 0; i < std::size(positions); ++i) {
            screen::pause();
            vorx::poll_mouse(0);
            seen.emplace_back(vorx::state().mouse_column, vorx::state().mouse_row);
        }
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    // The loop below indexes positions by the size of seen, so the two must match first.
    ASSERT_EQ(seen.size(), std::size(positions));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, positions[i].column) << "x " << positions[i].x;
        EXPECT_EQ(seen[i].second, positions[i].row) << "scan line " << positions[i].scan_line;
    }
}

// Four calls of function 3 per poll; the pointer is touched only when the position changed,
// whatever the scroll state.
TEST(Mouse, PollAtTheSamePlaceLeavesTheScreenAlone) {
    harness::Run run;
    run.keep_trace = true;
    size_t first_from = 0, second_from = 0, second_to = 0;
    int code = run.start([&] {
        screen::setup();
        vorx::mouse_reset();
        vorx::build_cursor_shape();
        first_from = run.trace_mark();
        vorx::poll_mouse(0);
        second_from = run.trace_mark();
        // The scroll state differs from the first poll's on purpose: a changed scroll state alone
        // must not redraw the pointer.
        vorx::poll_mouse(2);
        second_to = run.trace_mark();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    auto first = run.trace_lines(first_from, second_from);
    auto second = run.trace_lines(second_from, second_to);
    EXPECT_EQ(count_prefix(first, "int 33 AX=0003"), 4);
    EXPECT_GT(count_prefix(first, "out 3CE"), 0);  // the pointer moved from its zero position
    EXPECT_EQ(count_prefix(second, "int 33 AX=0003"), 4);
    // Together with the count above, a total of four lines leaves no room for port writes.
    EXPECT_EQ(second.size(), 4u) << "a poll at the same place must make the four calls and nothing else";
}

struct Buttons {
    const char* name;
    bool left, right;
    // The value expected in mouse_click after a wait: 1 for left, 2 for right.
    uint16_t click;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Buttons& c, std::ostream* os) { *os << c.name; }
const Buttons button_cases[] = {
    {"left", true, false, 1}, {"right", false, true, 2}, {"both", true, true, 2},  // the right button wins
};

class HeldButtons : public ::testing::TestWithParam<Buttons> {};

// While a button is held every wait returns 0 after a single poll.
TEST_P(HeldButtons, EndEveryWaitAfterOnePoll) {
    const Buttons b = GetParam();
    harness::Run run;
    run.keep_trace = true;
    auto& steps = run.steps;
    steps.push_back(harness::idle());
    if (b.left) steps.push_back(harness::button(0, true));
    if (b.right) steps.push_back(harness::button(1, true));
    steps.push_back(harness::wait(1));
    harness::press(steps, harness::key_a);
    std::vector<std::pair<uint8_t, uint16_t>> results;
    size_t from = 0, to = 0;
    int code = run.start([&] {
        screen::setup();
        vorx::mouse_reset();
        vorx::build_cursor_shape();
        // Holds the program until the buttons are down. This is a BIOS key wait, so it comes
        // before the program's own keyboard handler is installed.
        screen::pause();
        vorx::install_keyboard_handler();
        from = run.trace_mark();
        for (int i = 0; i < 3; ++i) {
            // Cleared before each wait, so the recorded click must come from that wait and not
            // from the one before.
            vorx::state().mouse_click = 0;
            uint8_t r = vorx::wait_input(0);
            results.emplace_back(r, vorx::state().mouse_click);
        }
        to = run.trace_mark();
        vorx::remove_keyboard_handler();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    for (auto [r, click] : results) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(click, b.click);
    }
    // Three waits of one poll each, at four calls of function 3 per poll, make 12.
    EXPECT_EQ(count_prefix(run.trace_lines(from, to), "int 33 AX=0003"), 12);
}

INSTANTIATE_TEST_SUITE_P(Buttons, HeldButtons, ::testing::ValuesIn(button_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a driver nothing is drawn and only keys end a wait, whatever the host's mouse does.
TEST(Mouse, WithoutADriverOnlyKeysEndAWait) {
    harness::Run run;
    run.keep_trace = true;
    run.options.mouse = false;
    auto& steps = run.steps;
    steps.push_back(harness::idle());
    steps.push_back(harness::mouse(300, 200));
    steps.push_back(harness::button(0, true));
    steps.push_back(harness::wait(5));
    steps.push_back(harness::button(1, true));
    steps.push_back(harness::wait(5));
    harness::press(steps, harness::key_a);
    // Starts at a value other than the expected 0, as click does below, so the check fails if
    // nothing is stored.
    int16_t present = 1;
    uint8_t result = 0;
    uint16_t click = 99;
    size_t from = 0;
    int code = run.start([&] {
        screen::setup();
        vorx::mouse_reset();
        present = vorx::state().mouse_present;
        vorx::mouse_hide();
        vorx::set_mouse_ranges(0, 127, 632, 443);
        vorx::build_cursor_shape();
        vorx::install_keyboard_handler();
        // Marked after the setup calls, so the zero counts below cover the pointer routines, the
        // poll and the wait, but not the reset.
        from = run.trace_mark();
        vorx::draw_pointer(10, 200, 10);
        vorx::move_pointer(20, 220, 40);
        vorx::erase_pointer(10, 200, 10);
        vorx::state().mouse_click = 1;  // a poll without a driver clears it
        vorx::poll_mouse(0);
        click = vorx::state().mouse_click;
        result = vorx::wait_input(0);
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(click, 0);
    // The scan code of the A key. A wait ended by a held button would have returned 0.
    EXPECT_EQ(result, 0x1E);
    auto lines = run.trace_lines(from);
    EXPECT_EQ(count_prefix(lines, "int 33"), 0);
    EXPECT_EQ(count_prefix(lines, "out 3CE"), 0);
}

}  // namespace
