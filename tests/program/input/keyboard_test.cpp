// The keyboard handler and the input wait, seen through the trace and the waits' results.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "program/input/input.h"
#include "program/input/screen.h"
#include "program/state.h"
#include "support/harness.h"

namespace {

using harness::Run;

// Masks to the low byte and pads to two upper-case digits, as port values appear in the trace: 5
// gives "05". Callers can therefore pass wider results such as v | 0x80.
std::string hex2(unsigned v) {
    char text[8];
    snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

// BIOS key wait: the scan code in AH.
uint8_t bios_key() {
    machine::Registers regs;
    // AH = 0 is the BIOS read that blocks until a key is there and takes it out of the buffer, so
    // two calls return two different presses.
    regs.ax = 0x0000;
    machine::interrupt(0x16, regs);
    return regs.ah();
}

// Waits until Esc is released, keeping every wait's result.
std::vector<uint8_t> waits_until_esc_released() {
    std::vector<uint8_t> results;
    for (;;) {
        vorx::state().mouse_click = 0;
        uint8_t r = vorx::wait_input(0);
        results.push_back(r);
        // 0x81 is Esc's make code 0x01 with the release bit 0x80. The make code itself does not
        // end the loop, so the results close with 0x01, 0x81; a run whose steps never release Esc
        // would not leave this loop.
        if (r == 0x81) return results;
    }
}

// One press of A must cause two interrupts, one for the make byte 0x1E and one for the break byte
// 0x9E, and each must be followed in the trace by the same five port accesses.
TEST(KeyboardHandler, DoesExactlyItsPortSequenceOnEveryInterrupt) {
    harness::Run run;
    run.keep_trace = true;
    run.options.mouse = false;
    harness::press_when_idle(run.steps, harness::key_a);
    std::vector<uint8_t> results;
    int code = run.start([&] {
        vorx::install_keyboard_handler();
        results.push_back(vorx::wait_input(0));
        results.push_back(vorx::wait_input(0));
        vorx::remove_keyboard_handler();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(results, (std::vector<uint8_t>{0x1E, 0x9E}));

    auto lines = run.trace_lines();
    std::vector<std::string> bytes_read;
    int interrupts = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "irq 1") continue;
        ++interrupts;
        // Stops the test before the checks below index past the end of a trace cut short.
        ASSERT_LT(i + 5, lines.size());
        ASSERT_EQ(lines[i + 1].substr(0, 6), "in 60 ");
        bytes_read.push_back(lines[i + 1].substr(6));
        ASSERT_EQ(lines[i + 2].substr(0, 6), "in 61 ");
        unsigned v = std::stoul(lines[i + 2].substr(6), nullptr, 16);
        // Bit 7 of port 61h is raised and dropped to acknowledge the byte. Both expected values
        // come from the value just read, so the other bits must survive: a read of 30 calls for
        // B0, then 30.
        EXPECT_EQ(lines[i + 3], "out 61 " + hex2(v | 0x80));
        EXPECT_EQ(lines[i + 4], "out 61 " + hex2(v));
        // End of interrupt to the first interrupt controller; without it the controller would hold
        // back the next IRQ 1.
        EXPECT_EQ(lines[i + 5], "out 20 20");
    }
    EXPECT_EQ(interrupts, 2);
    EXPECT_EQ(bytes_read, (std::vector<std::string>{"1E", "9E"}));
}

// Runs with IRQ 1 masked and unmasked beforehand, because removal is expected to leave it unmasked
// in both cases, not to bring back the earlier mask.
TEST(KeyboardHandler, InstallAndRemoveRestoreTheVectorAndLeaveIrq1Unmasked) {
    for (bool masked_before : {false, true}) {
        SCOPED_TRACE(masked_before ? "IRQ1 masked before" : "IRQ1 unmasked before");
        harness::Run run;
        run.keep_trace = true;
        run.options.mouse = false;
        uint16_t before[2], during[2], after[2];
        machine::FarPtr handler;
        // Each starts at the opposite of what is expected later, so a value that was never stored
        // fails its check.
        uint8_t installed_flag = 0, removed_flag = 1, mask_after = 0xFF;
        size_t install_from = 0, install_to = 0, remove_from = 0, remove_to = 0;
        int code = run.start([&] {
            uint8_t mask = machine::in8(0x21);
            // Bit 1 of the mask register at port 21h stands for IRQ 1; set means blocked.
            machine::out8(0x21, masked_before ? uint8_t(mask | 2) : uint8_t(mask & ~2));
            // IRQ 1 arrives as interrupt 9, whose vector lies at 4 * 9 = 0x24: offset first,
            // segment at 0x26.
            before[0] = machine::peek16(0, 0x24);
            before[1] = machine::peek16(0, 0x26);
            // The marks enclose only the call, which keeps this test's own accesses to port 21h
            // out of the counted lines.
            install_from = run.trace_mark();
            vorx::install_keyboard_handler();
            install_to = run.trace_mark();
            during[0] = machine::peek16(0, 0x24);
            during[1] = machine::peek16(0, 0x26);
            handler = machine::far_procedure(&vorx::keyboard_handler);
            installed_flag = vorx::state().keyboard_installed;
            remove_from = run.trace_mark();
            vorx::remove_keyboard_handler();
            remove_to = run.trace_mark();
            after[0] = machine::peek16(0, 0x24);
            after[1] = machine::peek16(0, 0x26);
            removed_flag = vorx::state().keyboard_installed;
            mask_after = machine::in8(0x21);
            machine::exit_program(0);
        });
        ASSERT_EQ(code, 0);
        EXPECT_EQ(during[0], handler.offset);
        EXPECT_EQ(during[1], handler.segment);
        // Without a real change here, the comparison of after with before would prove nothing.
        EXPECT_FALSE(during[0] == before[0] && during[1] == before[1]);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[1], before[1]);
        EXPECT_EQ(installed_flag, 1);
        EXPECT_EQ(removed_flag, 0);
        EXPECT_EQ(mask_after & 2, 0);

        // Both masked while the vector is rewritten and unmasked at the end.
        for (auto [from, to] : {std::pair{install_from, install_to}, std::pair{remove_from, remove_to}}) {
            auto lines = run.trace_lines(from, to);
            // Two read-and-write pairs and nothing else. The second write is derived from the
            // second read, not from the first: B8 becomes BA, then BA becomes B8.
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[0].substr(0, 6), "in 21 ");
            EXPECT_EQ(lines[1], "out 21 " + hex2(std::stoul(lines[0].substr(6), nullptr, 16) | 2));
            EXPECT_EQ(lines[2].substr(0, 6), "in 21 ");
            EXPECT_EQ(lines[3], "out 21 " + hex2(std::stoul(lines[2].substr(6), nullptr, 16) & 0xFD));
        }
    }
}

// Keys reach the BIOS before the handler is installed and again after it is removed; while it
// is installed they reach only the handler, and the BIOS never sees them.
TEST(KeyboardHandler, KeysGoToTheBiosOnlyWhenTheHandlerIsNotInstalled) {
    harness::Run run;
    run.keep_trace = true;
    run.options.mouse = false;
    auto& steps = run.steps;
    harness::press_when_idle(steps, {0x1E, false});  // a: BIOS
    harness::press_when_idle(steps, {0x30, false});  // b: our handler
    harness::press_when_idle(steps, {0x2E, false});  // c: BIOS again
    uint8_t first = 0, make = 0, release = 0, last = 0;
    int code = run.start([&] {
        first = bios_key();
        // If the handler went in too early, A's break code 0x9E could end the first wait in place
        // of B's 0x30.
        for (int i = 0; i < 3; ++i) vorx::wait_vertical_retrace();  // the release goes to the BIOS too
        vorx::install_keyboard_handler();
        make = vorx::wait_input(0);
        release = vorx::wait_input(0);
        vorx::remove_keyboard_handler();
        last = bios_key();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(first, 0x1E);
    EXPECT_EQ(make, 0x30);
    EXPECT_EQ(release, 0xB0);
    // Had B also reached the BIOS buffer, this read would have returned 0x30 first.
    EXPECT_EQ(last, 0x2E);
}

// One row of the table: keys builds the steps to play, and check judges the wait results after the
// closing Esc pair has been cut off. Both are plain function pointers, so the lambdas in the table
// must not capture.
struct KeyCase {
    const char* name;
    std::vector<harness::Step> (*keys)();
    bool (*check)(const std::vector<uint8_t>& before_esc);
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

std::vector<harness::Step> press_a() {
    std::vector<harness::Step> s;
    harness::press(s, harness::key_a);
    return s;
}
std::vector<harness::Step> press_zero() {
    std::vector<harness::Step> s;
    harness::press(s, {0x00, false});
    return s;
}
std::vector<harness::Step> press_extended_right() {
    std::vector<harness::Step> s;
    harness::press(s, harness::right);
    return s;
}
std::vector<harness::Step> hold_a() {
    // Held for a second: the keyboard's typematic delay and repeat.
    return {harness::key_down(harness::key_a), harness::wait(70), harness::key_up(harness::key_a)};
}

const KeyCase key_cases[] = {
    // A press and a release end two waits: the make code, then the break code.
    {"press_and_release", &press_a,
     [](const std::vector<uint8_t>& r) {
         return r == std::vector<uint8_t>{0x1E, 0x9E};
     }},
    // A byte 0 cannot be told from nothing: only its break code ends a wait.
    {"byte_zero", &press_zero, [](const std::vector<uint8_t>& r) { return r == std::vector<uint8_t>{0x80}; }},
    // The E0 prefix ends a wait like any byte.
    {"extended_key", &press_extended_right,
     [](const std::vector<uint8_t>& r) {
         // The prefix comes again on release, so one press and release of this key takes four
         // waits.
         return r == std::vector<uint8_t>{0xE0, 0x4D, 0xE0, 0xCD};
     }},
    // A held key repeats its make code.
    {"held_key", &hold_a,
     [](const std::vector<uint8_t>& r) {
         // At least four make codes and one break code; the exact count is left open because it
         // depends on the repeat timing. The size test must come first, since back() on an empty
         // vector is undefined.
         if (r.size() < 5 || r.back() != 0x9E) return false;
         return std::all_of(r.begin(), r.end() - 1, [](uint8_t b) { return b == 0x1E; });
     }},
};

class WaitResults : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WaitResults, AreTheBytesTheKeyboardSent) {
    const KeyCase& c = GetParam();
    harness::Run run;
    run.keep_trace = true;
    run.options.mouse = false;
    run.keep_trace = false;
    auto& steps = run.steps;
    steps.push_back(harness::idle());
    for (auto& step : c.keys()) steps.push_back(step);
    steps.push_back(harness::wait(2));
    // Esc comes last in every case because its release is what ends the collecting loop.
    harness::press_when_idle(steps, harness::esc);
    std::vector<uint8_t> results;
    int code = run.start([&] {
        vorx::install_keyboard_handler();
        results = waits_until_esc_released();
        vorx::remove_keyboard_handler();
        machine::exit_program(0);
    });
    ASSERT_EQ(code, 0);
    // Guards the size() - 2 and end() - 2 below, which would run out of range on a shorter result.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[results.size() - 2], 0x01);
    // Drops Esc's make and break codes: 80 01 81 from the zero-byte case leaves 80.
    std::vector<uint8_t> before_esc(results.begin(), results.end() - 2);
    std::string shown;
    for (uint8_t b : before_esc) shown += hex2(b) + " ";
    EXPECT_TRUE(c.check(before_esc)) << "waits returned " << shown;
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, WaitResults, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
