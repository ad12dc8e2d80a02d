// Virtual time: frame boundaries, the status port's clock jumps, idle polling, the beep's sound.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

// A retrace wait in mode 10h (until bit 3 is set, then until it is clear) ends where the retrace
// ends, and costs a handful of reads per status change instead of a read every microsecond.
TEST(Timing, RetraceWaitJumpsTheClockAndEndsWithTheRetrace) {
    static uint64_t end_line, reads;
    harness::Run rig;
    rig.start([] {
        machine::Registers r;
        r.ax = 0x0010;
        machine::interrupt(0x10, r);
        machine::Machine& m = machine::current_machine();
        reads = 0;
        while (!(machine::in8(0x3DA) & 8)) ++reads;
        while (machine::in8(0x3DA) & 8) ++reads;
        end_line = (m.clock.now % machine::dots_per_frame) / machine::dots_per_line;
    });
    EXPECT_EQ(end_line, 389u);
    EXPECT_LT(reads, 2000u);  // about two reads per line (display and blank) up to the retrace
}

// Frames: one boundary every 359,200 dots, each calling the host once, in order.
TEST(Timing, HostSeesEveryFrameBoundaryOnce) {
    static std::vector<uint64_t> seen;
    seen.clear();
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t) {
        EXPECT_EQ(machine::virtual_dots(m) % machine::dots_per_frame, 0u);
        seen.push_back(machine::frame_number(m));
    };
    rig.start([] {
        machine::Machine& m = machine::current_machine();
        while (m.clock.now < 10 * machine::dots_per_frame + 5) machine::out8(0x80, 0);
    });
    // Frames 1..10 during the program, one more for the clean screen after its end.
    ASSERT_EQ(seen.size(), 11u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i + 1);
}

// A loop that only polls the mouse and a shared byte is idle: the host hears so, the clock
// jumps to the next frame after a few dozen polls, and a key that comes still ends the loop at
// the moment it arrives.
TEST(Timing, PollingLoopIsIdleAndCheap) {
    static uint64_t polls;
    static std::vector<bool> waiting;
    static uint8_t* shared;
    waiting.clear();
    polls = 0;
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        waiting.push_back(machine::waiting_for_input(m));
        if (frame == 20) *shared = 1;  // as a keyboard handler would store a byte
    };
    rig.start([] {
        shared = machine::data_segment() + 0x500;
        while (machine::read_shared(*shared) == 0) {
            machine::Registers r;
            r.ax = 3;
            machine::interrupt(0x33, r);
            ++polls;
        }
        machine::out8(0x80, 0);
    });
    ASSERT_GE(waiting.size(), 20u);
    EXPECT_TRUE(waiting[5]);
    EXPECT_TRUE(waiting[19]);
    EXPECT_LT(polls, 20u * 2 * machine::idle_poll_threshold);
}

// The idle jump never passes over the keyboard: a key pressed at a frame boundary reaches the
// handler of a polling loop a transfer time later, not at the next frame.
TEST(Timing, IdleJumpStopsForKeyboardBytes) {
    static uint64_t pressed_at, arrived_at;
    pressed_at = arrived_at = 0;
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        if (frame == 5) {
            pressed_at = machine::virtual_dots(m);
            machine::key_down(m, {0x1E, false});
        }
    };
    rig.start([] {
        static auto handler = [] {
            machine::in8(0x60);
            arrived_at = machine::current_machine().clock.now;
            machine::write_shared(machine::data_segment()[0x500], 1);
            machine::out8(0x20, 0x20);
        };
        const machine::FarPtr h = machine::far_procedure(+handler);
        machine::poke16(0, 0x24, h.offset);
        machine::poke16(0, 0x26, h.segment);
        while (machine::read_shared(machine::data_segment()[0x500]) == 0) {
            machine::Registers r;
            r.ax = 3;
            machine::interrupt(0x33, r);
        }
    });
    ASSERT_GT(pressed_at, 0u);
    EXPECT_GE(arrived_at - pressed_at, machine::keyboard_transfer_dots);
    EXPECT_LT(arrived_at - pressed_at, machine::keyboard_transfer_dots + 2000);
}

// A loop that does work between its polls is not idle.
TEST(Timing, BusyLoopIsNotIdle) {
    static std::vector<bool> waiting;
    waiting.clear();
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t) { waiting.push_back(machine::waiting_for_input(m)); };
    rig.start([] {
        machine::Machine& m = machine::current_machine();
        while (m.clock.frame < 10) {
            machine::Registers r;
            r.ax = 3;
            machine::interrupt(0x33, r);
            machine::video_write(0, 1);
        }
    });
    for (bool w : waiting) EXPECT_FALSE(w);
}

// The bell's beep: a square wave of 1,193,182 / 1331 Hz for an eighth of a second, then silence.
TEST(Timing, BeepSoundsAt896HzForAnEighthOfASecond) {
    harness::Run rig;
    static std::vector<int16_t> sound;
    rig.start([] {
        machine::Machine& m = machine::current_machine();
        machine::Registers r;
        r.ax = 0x0E07;
        machine::interrupt(0x10, r);
        machine::advance(m, machine::dot_clock_hz / 8);
        machine::take_audio(m, sound);
    });
    ASSERT_GE(sound.size(), size_t(2 * machine::audio_rate_hz / 4) - 4);
    size_t nonzero = 0, rises = 0;
    for (size_t i = 0; i + 2 < sound.size(); i += 2) {
        EXPECT_EQ(sound[i], sound[i + 1]);
        if (sound[i] != 0) ++nonzero;
        if (sound[i] < 0 && sound[i + 2] > 0) ++rises;
    }
    EXPECT_NEAR(double(nonzero) / machine::audio_rate_hz, 0.125, 0.001);
    EXPECT_NEAR(double(rises) / 0.125, 1193182.0 / 1331.0, 10.0);
}

TEST(Timing, NoSoundWhenSoundIsOff) {
    machine::MachineOptions o;
    o.sound = false;
    harness::Run rig(o);
    static std::vector<int16_t> sound;
    rig.start([] {
        machine::Registers r;
        r.ax = 0x0E07;
        machine::interrupt(0x10, r);
        machine::take_audio(machine::current_machine(), sound);
    });
    EXPECT_TRUE(sound.empty());
}

}  // namespace

// Every read of 3DAh gives the status of the moment the clock stands at after it, and no read
// passes over a change of it (unless a keyboard interrupt ran in between): across frame
// boundaries, a retrace moved by a CRTC write between reads, and keyboard bytes (a make and a
// break code) arriving during the reads.
struct StatusReadCase {
    const char* name;
    uint8_t mode;
    bool move_retrace;  // CRTC 10h written once the first frame has ended
    bool key;           // a key pressed at the second frame boundary, released at the fourth
};

class StatusReads : public ::testing::TestWithParam<StatusReadCase> {};

TEST_P(StatusReads, EachReadIsTheStatusOfItsMomentAndNoChangeIsPassedOver) {
    static StatusReadCase c;
    static size_t reads, wrong, passed_over, changes, interrupted;
    c = GetParam();
    reads = wrong = passed_over = changes = interrupted = 0;
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        if (c.key && frame == 2) machine::key_down(m, {0x1E, false});
        if (c.key && frame == 4) machine::key_up(m, {0x1E, false});
    };
    rig.start([] {
        machine::Registers r;
        r.ax = c.mode;
        machine::interrupt(0x10, r);
        machine::Machine& m = machine::current_machine();
        const uint64_t first = m.clock.frame;
        bool moved = false;
        uint64_t next_change = 0;
        uint64_t taken = m.keyboard.taken_time;
        uint8_t last = machine::in8(0x3DA);
        machine::vga_status_until(m.vga, m.clock.now, next_change);
        while (m.clock.frame < first + 5) {
            if (c.move_retrace && !moved && m.clock.frame > first) {
                machine::out8(0x3D4, 0x10);
                machine::out8(0x3D5, uint8_t(m.vga.crtc[0x10] - 20));
                moved = true;
                last = machine::in8(0x3DA);
                machine::vga_status_until(m.vga, m.clock.now, next_change);
                continue;
            }
            const uint8_t value = machine::in8(0x3DA);
            ++reads;
            uint64_t next = 0;
            if (value != machine::vga_status_until(m.vga, m.clock.now, next)) ++wrong;
            if (m.clock.now >= m.clock.next_frame) ++wrong;  // a frame boundary passed uncrossed
            const bool keyboard = m.keyboard.taken_time != taken;
            taken = m.keyboard.taken_time;
            if (keyboard) ++interrupted;
            if (!keyboard && m.clock.now > next_change + machine::cost_port) ++passed_over;
            if (value != last) ++changes;
            last = value;
            next_change = next;
        }
    });
    EXPECT_GT(reads, 1000u);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(passed_over, 0u);
    EXPECT_GT(changes, 4u * 2u * 340u);  // about two changes a displayed line, four frames and more
    if (c.key) {
        EXPECT_EQ(interrupted, 2u);  // the make and the break code reached the BIOS during the reads
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, StatusReads,
                         ::testing::Values(StatusReadCase{"mode10", 0x10, false, false},
                                           StatusReadCase{"mode13", 0x13, false, false},
                                           StatusReadCase{"text", 0x03, false, false},
                                           StatusReadCase{"mode10_retrace_moved", 0x10, true, false},
                                           StatusReadCase{"mode13_retrace_moved", 0x13, true, false},
                                           StatusReadCase{"mode10_key_held", 0x10, false, true},
                                           StatusReadCase{"mode13_key_held_retrace_moved", 0x13, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
