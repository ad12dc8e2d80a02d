// How much sound the window host keeps queued ahead of the audio device: starting or run dry, it
// tops the queue up with silence to 62.5 ms, so that the music plays on evenly; past 250 ms (a
// device slower than the machine's clock) a frame's sound is dropped. No device needed.
#include <gtest/gtest.h>

#include "host/window/audio_queue.h"

namespace {

constexpr uint32_t ms = 44100 * 4 / 1000;  // bytes of stereo int16 a millisecond, rounded down

TEST(AudioQueue, TopsUpWhenLowAndDropsWhenFull) {
    const uint32_t target = 44100 / 16 * 4;
    struct Case {
        const char* name;
        uint32_t queued;
        uint32_t silence;
        bool drop;
    } cases[] = {
        {"starting: the whole target in silence", 0, target, false},
        {"nearly dry: topped up to the target", 5 * ms, target - 5 * ms, false},
        {"at 10 ms: enough, nothing added", 44100 / 100 * 4, 0, false},
        {"at the target: the sound goes on it", target, 0, false},
        {"at 250 ms: still taken", 44100 / 4 * 4, 0, false},
        {"past 250 ms: dropped", 44100 / 4 * 4 + 4, 0, true},
    };
    for (const Case& c : cases) {
        host::QueuePlan plan = host::plan_queue(c.queued);
        EXPECT_EQ(plan.silence, c.silence) << c.name;
        EXPECT_EQ(plan.drop, c.drop) << c.name;
    }
}

// The window's level: a sample scaled by the percent, toward zero; 100 leaves it as it was.
TEST(AudioQueue, ScalesTheSoundToItsLevel) {
    struct Case {
        int16_t sample;
        int percent;
        int16_t out;
    } cases[] = {
        {32767, 100, 32767}, {-32768, 100, -32768}, {32767, 50, 16383}, {-32768, 50, -16384},
        {1000, 40, 400},     {-999, 10, -99},       {12345, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::at_level(c.sample, c.percent), c.out) << c.sample << " at " << c.percent;
}

}  // namespace
