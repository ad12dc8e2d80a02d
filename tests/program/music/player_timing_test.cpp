// The player's calls take effect at the moment of virtual time they are made, to the sample:
// the music begins at the output frame of player_start and ends at that of player_stop, even
// though the host takes the sound only once a frame.
#include <gtest/gtest.h>

#include "kit/formats/kit_files.h"
#include "machine/core/machine_core.h"
#include "program/display/display.h"
#include "program/music/music.h"
#include "program/state.h"
#include "support/harness.h"
#include "support/magazine.h"
#include "support/test_modules.h"

namespace {

void player_program() {
    vorx::reset_state();
    vorx::state().config = {7, 44000, 1, 7, 0x220, 0};
    vorx::player_init();
    for (int i = 0; i < 3; ++i) vorx::wait_vertical_retrace();
    vorx::wait_scan_lines(100);  // somewhere inside a frame
    vorx::player_start();
    for (int i = 0; i < 10; ++i) vorx::wait_vertical_retrace();
    vorx::wait_scan_lines(200);
    vorx::player_stop();
    for (int i = 0; i < 3; ++i) vorx::wait_vertical_retrace();
    machine::exit_program(0);
}

TEST(PlayerTiming, MusicBeginsAndEndsAtTheCallsToTheSample) {
    test_support::TempDir dir("vorx-music");
    kit::write_file_atomic(dir / "SIMPLY.MOD", music_test::noise_module());  // found as DOS finds names

    harness::Run run;
    run.options.directory = dir.path().string();
    run.keep_sound = true;
    ASSERT_EQ(run.start(player_program), 0);
    const std::vector<int16_t>& audio = run.sound;

    const auto& calls = run.machine().player.calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].name, "simply.mod");
    auto frame_at = [](uint64_t dots) { return dots * machine::audio_rate_hz / machine::dot_clock_hz; };
    uint64_t start = frame_at(calls[1].time), stop = frame_at(calls[2].time);
    uint64_t frame_begin = frame_at(calls[1].time / machine::dots_per_frame * machine::dots_per_frame);
    ASSERT_GT(start, frame_begin + 100) << "the start should fall well inside a frame's sound";

    size_t first = 0, last = 0;
    for (size_t i = 0; i < audio.size() / 2; ++i)
        if (audio[2 * i] != 0 || audio[2 * i + 1] != 0) {
            if (first == 0) first = i;
            last = i;
        }
    EXPECT_GE(first, start);
    EXPECT_LE(first, start + 2);
    EXPECT_LT(last, stop);
    EXPECT_GE(last + 3, stop);
}

// A program that ends while the music plays: the machine stops the player as it cleans up, at
// that moment, and not before the sound up to it has been taken.
uint64_t g_end_dots;

void ending_program() {
    vorx::reset_state();
    vorx::state().config = {7, 44000, 1, 7, 0x220, 0};
    vorx::player_init();
    vorx::player_start();
    for (int i = 0; i < 5; ++i) vorx::wait_vertical_retrace();
    vorx::wait_scan_lines(150);
    g_end_dots = machine::virtual_dots(machine::current_machine());
    machine::exit_program(0);  // without player_stop
}

TEST(PlayerTiming, ProgramEndStopsTheMusicAtItsMoment) {
    test_support::TempDir dir("vorx-music");
    kit::write_file_atomic(dir / "simply.mod", music_test::noise_module());
    harness::Run run;
    run.options.directory = dir.path().string();
    run.keep_sound = true;
    ASSERT_EQ(run.start(ending_program), 0);
    const std::vector<int16_t>& audio = run.sound;
    EXPECT_FALSE(run.machine().player.playing);

    size_t last = 0;
    for (size_t i = 0; i < audio.size() / 2; ++i)
        if (audio[2 * i] != 0 || audio[2 * i + 1] != 0) last = i;
    size_t end = size_t(g_end_dots * machine::audio_rate_hz / machine::dot_clock_hz);
    EXPECT_GE(last + 3, end);
    EXPECT_LE(last, end + 50);
    EXPECT_GT(audio.size() / 2, last + 200) << "silence after the end";
}

}  // namespace
