// How the window host paces a frame: how far the frame that begins is ahead of the wall clock,
// and whether the program sits quiet, decide between going on, running on ahead, sleeping until
// the frame is due, waiting for a window event, and starting the pacing afresh. No window needed.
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

}  // namespace
