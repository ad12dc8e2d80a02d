// How the hosts pace a frame: how far the frame that begins is ahead of the wall clock, and
// whether the program sits quiet, decide between going on, running on ahead, sleeping until the
// frame is due, waiting for an input event, and starting the pacing afresh; a new picture made
// ahead of its time waits for it. On a clock of the test's own: no window needed.
#include <gtest/gtest.h>

#include <chrono>

#include "host/shared/pacing.h"
#include "machine/host_interface.h"

namespace {

using host::PaceStep;
using std::chrono::milliseconds;
using Duration = std::chrono::steady_clock::duration;

const Duration frame = std::chrono::duration_cast<Duration>(
    std::chrono::duration<double>(double(machine::dots_per_frame) / double(machine::dot_clock_hz)));
const Duration tick = Duration(1);

struct Case {
    const char* name;
    Duration ahead;
    bool quiet;
    PaceStep::Wait wait;
    bool restart;
};

TEST(PaceStep, DecidesFromTheLeadAndTheQuiet) {
    const Duration lead = host::run_ahead();
    const Duration behind = host::behind_limit();
    const Case cases[] = {
        {"busy, a frame ahead: sleeps it off", frame, false, PaceStep::sleep, false},
        {"busy, a tick ahead: sleeps", tick, false, PaceStep::sleep, false},
        {"busy, exactly due: goes on", Duration::zero(), false, PaceStep::none, false},
        {"busy, a little late: catches up", -milliseconds(30), false, PaceStep::none, false},
        {"busy, late by the limit: still catches up", -behind, false, PaceStep::none, false},
        {"busy, later than the limit: starts afresh", -behind - tick, false, PaceStep::none, true},
        {"busy, far ahead (the lead of a quiet spell): sleeps", lead + frame, false, PaceStep::sleep, false},
        {"quiet, due: runs on", Duration::zero(), true, PaceStep::run_on, false},
        {"quiet, a frame ahead: runs on", frame, true, PaceStep::run_on, false},
        {"quiet, a tick short of the lead: runs on", lead - tick, true, PaceStep::run_on, false},
        {"quiet, the whole lead ahead: waits for an event", lead, true, PaceStep::until_event, false},
        {"quiet, past the lead: waits for an event", lead + frame, true, PaceStep::until_event, false},
        {"quiet, late: runs on", -milliseconds(30), true, PaceStep::run_on, false},
        {"quiet, later than the limit: starts afresh and runs on", -behind - tick, true, PaceStep::run_on, true},
    };
    for (const Case& c : cases) {
        PaceStep step = host::pace_step(c.ahead, c.quiet);
        EXPECT_EQ(step.wait, c.wait) << c.name;
        EXPECT_EQ(step.restart, c.restart) << c.name;
    }
}

// The lead is a few frames: enough to save most wake-ups, short enough for input to find the
// machine close to the moment it was given; and far short of the limit of lateness.
TEST(PaceStep, TheLeadIsAFewFrames) {
    EXPECT_GE(host::run_ahead(), 2 * frame);
    EXPECT_LE(host::run_ahead(), 6 * frame);
    EXPECT_LT(host::run_ahead(), host::behind_limit());
}

// The pacer against a clock of the test's: frames of virtual time one after another, each ending
// at a wall-clock moment of its own; input taken drops the lead the machine ran ahead.
TEST(Pacer, HoldsVirtualTimeToTheAnchor) {
    using T = host::PaceClock::time_point;
    const uint64_t dots = machine::dots_per_frame;
    const T start = T() + std::chrono::hours(1);
    host::Pacer p;

    // The first frame only sets the anchor.
    host::PaceWait w = host::pace_frame(p, 5 * dots, false, start);
    EXPECT_EQ(w.wait, PaceStep::none);
    EXPECT_TRUE(p.started);
    EXPECT_EQ(p.anchor_wall, start);
    EXPECT_EQ(p.anchor_dots, 5 * dots);

    struct Step {
        const char* name;
        uint64_t frames;    // virtual time since the anchor, in frames
        Duration at;        // the wall clock since the anchor
        bool quiet, input;  // input: came before this frame's end
        PaceStep::Wait wait;
        Duration until;  // since the anchor (which a restart moves to the present)
        bool restart;
        bool taken = false;  // input taken at this frame's end (take_input)
        Duration dropped{};  // the lead that drops, the anchor then at the present
    };
    ASSERT_LT(host::settle_time(), 19 * frame) << "the steps below settle in 19 frames";
    const Step steps[] = {
        {"a frame made in no time: sleeps until it is due", 1, milliseconds(2), false, false, PaceStep::sleep, frame,
         false},
        {"ten frames, a millisecond late: goes on at once", 10, 10 * frame + milliseconds(1), false, false,
         PaceStep::none, 10 * frame, false},
        {"quiet, two frames ahead: runs on", 12, 10 * frame, true, false, PaceStep::run_on, 12 * frame, false},
        {"quiet, input came: still runs on, input kept", 13, 10 * frame, true, true, PaceStep::run_on, 13 * frame,
         false},
        {"quiet, past the lead: waits for an event", 17, 12 * frame, true, false, PaceStep::until_event, 17 * frame,
         false},
        {"a stall of a second: starts afresh", 18, 16 * frame + std::chrono::seconds(1), false, false, PaceStep::none,
         Duration::zero(), true},
        // From here on each step's times are since the anchor the last one left.
        {"quiet, three frames ahead: runs on", 3, Duration::zero(), true, false, PaceStep::run_on, 3 * frame, false},
        {"a key while two frames ahead: the lead drops, the frame due at once", 4, 2 * frame, false, false,
         PaceStep::none, Duration::zero(), false, true, 2 * frame},
        {"the frame that answers: due a frame after the key", 1, milliseconds(3), false, false, PaceStep::sleep, frame,
         false},
        {"quiet soon after the key: no lead, the next frame waited for, woken by input", 2, 1 * frame, true, false,
         PaceStep::until_event, 2 * frame, false},
        {"quiet, due, soon after the key: goes on", 3, 3 * frame, true, false, PaceStep::none, 3 * frame, false},
        {"another key soon after, a frame ahead: nothing drops", 4, 3 * frame, false, false, PaceStep::sleep, 4 * frame,
         false, true, Duration::zero()},
        {"quiet, settled: runs on ahead again", 24, 22 * frame, true, false, PaceStep::run_on, 24 * frame, false},
        {"quiet, the whole lead ahead: waits for an event", 27, 23 * frame, true, false, PaceStep::until_event,
         27 * frame, false},
        {"a key at the start of that wait: the whole lead drops", 27, 23 * frame, false, false, PaceStep::none,
         Duration::zero(), false, true, 4 * frame},
        {"a key a frame late: nothing drops, it catches up", 1, 2 * frame, false, false, PaceStep::none, frame, false,
         true, Duration::zero()},
        {"a key exactly due: nothing drops", 3, 3 * frame, false, false, PaceStep::none, 3 * frame, false, true,
         Duration::zero()},
    };
    T anchor = start;
    uint64_t anchor_dots = 5 * dots;
    for (const Step& s : steps) {
        if (s.input) p.input_since_wait = true;
        T now = anchor + s.at;
        if (s.taken) {
            const Duration dropped = host::take_input(p, anchor_dots + s.frames * dots, now);
            EXPECT_LE(std::chrono::abs(dropped - s.dropped), std::chrono::microseconds(1)) << s.name;
            EXPECT_TRUE(p.input_since_wait) << s.name;
            if (s.dropped > Duration::zero()) {
                EXPECT_EQ(p.anchor_wall, now) << s.name;
                EXPECT_EQ(p.anchor_dots, anchor_dots + s.frames * dots) << s.name;
                anchor = now;
                anchor_dots += s.frames * dots;
                now = anchor;
            }
        }
        w = host::pace_frame(p, anchor_dots + (s.taken && s.dropped > Duration::zero() ? 0 : s.frames * dots), s.quiet,
                             now);
        EXPECT_EQ(w.wait, s.wait) << s.name;
        if (s.restart) {
            EXPECT_EQ(p.anchor_wall, now) << s.name;
            EXPECT_EQ(p.anchor_dots, anchor_dots + s.frames * dots) << s.name;
            EXPECT_EQ(w.until, now) << s.name;
            anchor = now;
            anchor_dots += s.frames * dots;
        } else {
            EXPECT_EQ(p.anchor_wall, anchor) << s.name;
            // Frames of virtual time and of the clock differ by the rounding to the clock's ticks.
            EXPECT_LE(std::chrono::abs(w.until - (anchor + s.until)), std::chrono::microseconds(1)) << s.name;
        }
        // Input is kept until a wait that sends the sound; a run-on frame keeps it.
        EXPECT_EQ(p.input_since_wait, s.wait == PaceStep::run_on && (s.input || s.taken)) << s.name;
    }
}

// A new picture of a frame that ran ahead waits until its frame is shown: the frame before the
// one now beginning. Not before pacing has begun, and not after input.
TEST(Pacer, ANewPictureWaitsForItsFrame) {
    using T = host::PaceClock::time_point;
    const uint64_t dots = machine::dots_per_frame;
    const T start = T() + std::chrono::hours(1);
    host::Pacer p;
    EXPECT_EQ(host::picture_due(p, 3 * dots, start), start) << "before the first frame: at once";
    host::pace_frame(p, 0, false, start);

    const T due = host::picture_due(p, 3 * dots, start);
    EXPECT_LE(std::chrono::abs(due - (start + 2 * frame)), std::chrono::microseconds(1))
        << "ahead: at its frame's time";
    EXPECT_EQ(host::picture_due(p, 3 * dots, start + 3 * frame), start + 3 * frame) << "late: at once";
    p.input_since_wait = true;
    EXPECT_EQ(host::picture_due(p, 3 * dots, start), start) << "after input: at once";
}

// Pictures at most at the display's rate, on its grid: frames of 70.086 Hz shown on a display of
// 60 Hz give 60 pictures a second, one frame in seven held back; after a pause the first picture
// is shown at once; no period, no limit.
TEST(PictureRate, PicturesAtMostAtTheDisplaysRate) {
    using T = host::PaceClock::time_point;
    const T start = T() + std::chrono::hours(1);
    const Duration display = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60));
    host::PictureRate rate;
    int shown = 0, frames = 0;
    for (T now = start; now < start + std::chrono::seconds(1); now += frame, ++frames)
        shown += host::picture_slot(rate, display, now);
    EXPECT_EQ(frames, 71);
    EXPECT_GE(shown, 60);
    EXPECT_LE(shown, 61);

    const T later = start + std::chrono::seconds(5);
    EXPECT_TRUE(host::picture_slot(rate, display, later)) << "after a pause: at once";
    EXPECT_FALSE(host::picture_slot(rate, display, later + frame)) << "a frame later: held back";
    EXPECT_TRUE(host::picture_slot(rate, display, later + 2 * frame)) << "the next: shown";

    host::PictureRate free;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(host::picture_slot(free, Duration::zero(), start)) << "no limit";
}

}  // namespace
