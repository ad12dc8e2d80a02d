// The BIOS's own keyboard handler and int 16h: a key typed on the host becomes the scan code and
// character the BIOS gives the program.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

constexpr machine::KeyCode left_shift{0x2A, false};

struct Typed {
    const char* name;
    machine::KeyCode key;
    bool shift;
    uint16_t expected;  // AH = scan code, AL = character
};

const Typed typed_cases[] = {
    {"a", {0x1E, false}, false, 0x1E61},          {"shift a", {0x1E, false}, true, 0x1E41},
    {"t", {0x14, false}, false, 0x1474},          {"digit 0", {0x0B, false}, false, 0x0B30},
    {"digit 5", {0x06, false}, false, 0x0635},    {"shift 1", {0x02, false}, true, 0x0221},
    {"enter", {0x1C, false}, false, 0x1C0D},      {"esc", {0x01, false}, false, 0x011B},
    {"space", {0x39, false}, false, 0x3920},      {"comma", {0x33, false}, false, 0x332C},
    {"shift slash", {0x35, false}, true, 0x353F}, {"arrow up (E0)", {0x48, true}, false, 0x4800},
    {"keypad 8", {0x48, false}, false, 0x4800},   {"F1", {0x3B, false}, false, 0x3B00},
};

class BiosKeyboard : public ::testing::TestWithParam<Typed> {};

TEST_P(BiosKeyboard, TypedKeyGivesScanCodeAndCharacter) {
    static Typed c;
    static uint16_t got;
    c = GetParam();
    got = 0;
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        if (frame != 2) return;
        if (c.shift) machine::key_down(m, left_shift);
        machine::key_down(m, c.key);
    };
    rig.start([] {
        machine::Registers regs;
        regs.ax = 0x0000;
        machine::interrupt(0x16, regs);
        got = regs.ax;
    });
    EXPECT_EQ(got, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Keys, BiosKeyboard, ::testing::ValuesIn(typed_cases));

// int 16h waits frame by frame and says so to the host; AH=01h looks without taking; the
// releases and the shift key put nothing in the buffer.
TEST(BiosKeyboardWait, WaitsFrameByFrameAndTakesKeysInOrder) {
    static std::vector<bool> waiting_seen;
    static std::vector<uint16_t> keys;
    waiting_seen.clear();
    keys.clear();
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        waiting_seen.push_back(machine::waiting_for_input(m));
        if (frame == 5) {
            machine::key_down(m, {0x31, false});  // n
            machine::key_up(m, {0x31, false});
            machine::key_down(m, left_shift);
            machine::key_down(m, {0x14, false});  // T
            machine::key_up(m, {0x14, false});
            machine::key_up(m, left_shift);
        }
    };
    rig.start([] {
        machine::Registers regs;
        regs.ax = 0x0000;
        machine::interrupt(0x16, regs);
        keys.push_back(regs.ax);
        // The second key is in the buffer soon after: AH=01h sees it without taking it.
        spend(machine::dot_clock_hz / 100);
        regs.ax = 0x0100;
        machine::interrupt(0x16, regs);
        EXPECT_FALSE(regs.zero);
        keys.push_back(regs.ax);
        regs.ax = 0x0000;
        machine::interrupt(0x16, regs);
        keys.push_back(regs.ax);
        regs.ax = 0x0100;
        machine::interrupt(0x16, regs);
        EXPECT_TRUE(regs.zero);
    });
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x316E, 0x1454, 0x1454}));
    ASSERT_GE(waiting_seen.size(), 5u);
    EXPECT_TRUE(waiting_seen[2] && waiting_seen[3]);  // frames 3 and 4: waiting for a key
}

// The keyboard vector can be taken and given back: the BIOS buffer fills only while the
// BIOS's handler stands in vector 9.
TEST(BiosKeyboardWait, ProgramHandlerKeepsKeysFromTheBios) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        static auto own = [] {
            machine::in8(0x60);
            machine::out8(0x20, 0x20);
        };
        const uint16_t old_offset = machine::peek16(0, 0x24), old_segment = machine::peek16(0, 0x26);
        const machine::FarPtr h = machine::far_procedure(+own);
        machine::poke16(0, 0x24, h.offset);
        machine::poke16(0, 0x26, h.segment);
        machine::key_down(r->machine(), {0x1E, false});
        machine::key_up(r->machine(), {0x1E, false});
        spend(machine::dot_clock_hz / 100);
        machine::poke16(0, 0x24, old_offset);
        machine::poke16(0, 0x26, old_segment);
        machine::Registers regs;
        regs.ax = 0x0100;
        machine::interrupt(0x16, regs);
        EXPECT_TRUE(regs.zero);
        machine::key_down(r->machine(), {0x30, false});  // b
        regs.ax = 0x0000;
        machine::interrupt(0x16, regs);
        EXPECT_EQ(regs.ax, 0x3062);
    });
}

}  // namespace
