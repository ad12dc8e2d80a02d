// Hardware interrupts through the vector table, the interrupt controller and the keyboard
// controller: delivery, masking, in-service, end of interrupt, byte order and timing.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

constexpr machine::KeyCode key_a{0x1E, false};
constexpr machine::KeyCode key_right{0x4D, true};

// What the test handler saw.
std::vector<uint8_t> g_bytes;
std::vector<bool> g_if_inside;
bool g_send_eoi = true;

void handler() {
    machine::Machine& m = machine::current_machine();
    g_if_inside.push_back(m.cpu.interrupts_enabled);
    g_bytes.push_back(machine::in8(0x60));
    const uint8_t v = machine::in8(0x61);
    machine::out8(0x61, v | 0x80);
    machine::out8(0x61, v);
    if (g_send_eoi) machine::out8(0x20, 0x20);
}

void install_handler() {
    const machine::FarPtr h = machine::far_procedure(&handler);
    machine::disable_interrupts();
    machine::poke16(0, 0x24, h.offset);
    machine::poke16(0, 0x26, h.segment);
    machine::enable_interrupts();
}

void reset_observations() {
    g_bytes.clear();
    g_if_inside.clear();
    g_send_eoi = true;
}

struct InterruptTest : ::testing::Test {
    void SetUp() override { reset_observations(); }
};

TEST_F(InterruptTest, RegisteredHandlerRunsWithInterruptsDisabledAndSeesMakeAndBreak) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        install_handler();
        machine::key_down(r->machine(), key_a);
        spend(machine::dots_per_frame);
        machine::key_up(r->machine(), key_a);
        spend(machine::dots_per_frame);
        EXPECT_TRUE(r->machine().cpu.interrupts_enabled);  // restored after the handler, as by IRET
    });
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_EQ(g_if_inside, (std::vector<bool>{false, false}));
}

TEST_F(InterruptTest, ExtendedKeySendsPrefixThenCodeAsSeparateInterrupts) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        install_handler();
        machine::key_down(r->machine(), key_right);
        machine::key_up(r->machine(), key_right);
        spend(machine::dots_per_frame);
    });
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE0, 0x4D, 0xE0, 0xCD}));
}

// Bytes come about a millisecond apart, so a loop that tests a shared byte between interrupts
// sees the prefix and the code one after the other.
TEST_F(InterruptTest, BytesArriveAboutAMillisecondApart) {
    harness::Run rig;
    static harness::Run* r;
    static std::vector<uint64_t> times;
    times.clear();
    r = &rig;
    rig.start([] {
        install_handler();
        machine::key_down(r->machine(), key_right);
        const uint64_t pressed = r->machine().clock.now;
        while (g_bytes.size() < 2) {
            const size_t before = g_bytes.size();
            machine::in8(0x80);
            if (g_bytes.size() != before) times.push_back(r->machine().clock.now - pressed);
        }
    });
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0], machine::keyboard_transfer_dots);
    EXPECT_LT(times[0], machine::keyboard_transfer_dots + 1000);
    EXPECT_GE(times[1] - times[0], machine::keyboard_transfer_dots);
    EXPECT_LT(times[1] - times[0], machine::keyboard_transfer_dots + 1000);
}

TEST_F(InterruptTest, MaskedIrqWaitsUntilUnmasked) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        install_handler();
        machine::out8(0x21, machine::in8(0x21) | 0x02);
        machine::key_down(r->machine(), key_a);
        spend(machine::dots_per_frame);
        EXPECT_TRUE(g_bytes.empty());
        machine::out8(0x21, machine::in8(0x21) & 0xFD);
        machine::in8(0x80);
        EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E}));
    });
}

TEST_F(InterruptTest, DisabledInterruptsHoldTheIrqUntilEnabled) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        install_handler();
        machine::disable_interrupts();
        machine::key_down(r->machine(), key_a);
        spend(machine::dots_per_frame);
        EXPECT_TRUE(g_bytes.empty());
        machine::enable_interrupts();
        machine::in8(0x80);
        EXPECT_EQ(g_bytes.size(), 1u);
    });
}

// Without an end of interrupt IRQ1 stays in service and no further byte is delivered; the EOI
// lets the next one through.
TEST_F(InterruptTest, InServiceBlocksUntilEndOfInterrupt) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        g_send_eoi = false;
        install_handler();
        machine::key_down(r->machine(), key_a);
        machine::key_up(r->machine(), key_a);
        spend(machine::dots_per_frame);
        EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E}));
        g_send_eoi = true;
        machine::out8(0x20, 0x20);
        spend(machine::dots_per_frame / 10);
        EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
    });
}

// A byte is offered only after the previous one was read from port 60h.
TEST_F(InterruptTest, NextByteOnlyAfterPort60WasRead) {
    harness::Run rig;
    static harness::Run* r;
    static int calls;
    calls = 0;
    r = &rig;
    rig.start([] {
        static auto lazy = [] {
            ++calls;
            machine::out8(0x20, 0x20);  // acknowledges without reading the byte
        };
        const machine::FarPtr h = machine::far_procedure(+lazy);
        machine::poke16(0, 0x24, h.offset);
        machine::poke16(0, 0x26, h.segment);
        machine::key_down(r->machine(), key_right);
        spend(machine::dots_per_frame);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(machine::in8(0x60), 0xE0);
        spend(machine::dots_per_frame);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(machine::in8(0x60), 0x4D);
    });
}

// The keyboard's typematic repeat: the first repeat 500 ms after the press, then 10.9 a second,
// until the key is released.
TEST_F(InterruptTest, HeldKeyRepeatsByTypematicTiming) {
    harness::Run rig;
    static harness::Run* r;
    static std::vector<uint64_t> arrivals;
    arrivals.clear();
    r = &rig;
    rig.start([] {
        install_handler();
        const uint64_t pressed = r->machine().clock.now;
        machine::key_down(r->machine(), key_a);
        const uint64_t two_seconds = 2 * machine::dot_clock_hz;
        while (r->machine().clock.now - pressed < two_seconds) {
            const size_t before = g_bytes.size();
            machine::in8(0x80);
            if (g_bytes.size() != before) arrivals.push_back(r->machine().clock.now - pressed);
        }
        machine::key_up(r->machine(), key_a);
        spend(machine::dot_clock_hz);
    });
    // Make codes: the press, then repeats at 500 ms + k / 10.9 s up to 2 s: k = 0..16.
    const size_t makes = std::count(g_bytes.begin(), g_bytes.end(), 0x1E);
    EXPECT_EQ(makes, 1u + 17u);
    EXPECT_EQ(g_bytes.back(), 0x9E);  // the break, and no repeat after it
    ASSERT_GE(arrivals.size(), 3u);
    const double ms = 1000.0 / double(machine::dot_clock_hz);
    EXPECT_NEAR((arrivals[1] - arrivals[0]) * ms, 500.0, 1.5);
    EXPECT_NEAR((arrivals[2] - arrivals[1]) * ms, 1000.0 / 10.9, 1.5);
}

TEST_F(InterruptTest, IrqIsTraced) {
    TraceFile trace;
    machine::MachineOptions o;
    o.trace = trace.file;
    harness::Run rig(o);
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        install_handler();
        machine::key_down(r->machine(), key_a);
        spend(machine::keyboard_transfer_dots + 100);
    });
    const auto lines = trace.lines();
    const auto irq = std::find(lines.begin(), lines.end(), "irq 1");
    ASSERT_NE(irq, lines.end());
    ASSERT_LT(irq + 1, lines.end());
    EXPECT_EQ(*(irq + 1), "in 60 1E");
}

}  // namespace
