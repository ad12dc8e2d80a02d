// The music in a whole run of the magazine: the setup question declined, the intro, the
// contents until Esc. The sound the machine makes is taken every frame and laid against the
// frames in which the trace shows the player calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "kit/formats/kit_files.h"
#include "program/shell/shell.h"
#include "support/harness.h"
#include "support/magazine.h"
#include "support/test_modules.h"

namespace {

struct MagazineRun {
    int exit_code = -1;
    std::vector<int16_t> audio;             // the whole run, stereo at 44,100 Hz from time 0
    std::vector<std::string> player_calls;  // "int 66 AX=...": the trace's lines
    std::vector<uint64_t> call_frames;      // the frame in which each was made
    uint64_t frames = 0;
};

// Reads the trace for the int 66h calls and the frames they fall in.
void read_trace(std::FILE* trace, MagazineRun& run) {
    std::rewind(trace);
    char line[256];
    uint64_t frame = 0;
    while (std::fgets(line, sizeof line, trace)) {
        unsigned long long n;
        if (std::sscanf(line, "frame %llu", &n) == 1) frame = n;
        if (std::string(line).rfind("int 66 ", 0) == 0) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            run.player_calls.push_back(s);
            run.call_frames.push_back(frame);
        }
    }
}

// Declines the setup question, waits through the intro, lets the contents stand for
// `contents_frames` frames once the program waits for input there, then presses Esc.
// Every entry the reader asks for, so that no missing entry beeps into the sound: blank
// stand-ins of the sizes the loaders read.
std::vector<kit::Entry> stand_in_entries() {
    std::vector<kit::Entry> entries;
    entries.push_back({"logo.raw", kit::Bytes(640 * 27, 0)});
    entries.push_back({"szp.raw", kit::Bytes(64640 + 6080, 0)});
    entries.push_back({"dol.raw", kit::Bytes(640 * 100, 0)});
    entries.push_back({"dzial.raw", kit::Bytes(6 * 16000, 0)});
    entries.push_back({"mag.adp", {0xF9, 0x00, 0xFD, 0x01}});
    entries.push_back({"vorx.adp", {0xF9, 0x00, 0xFD, 0x02}});
    entries.push_back({"fnt.fnt", kit::Bytes(4096, 0)});
    entries.push_back({"ega.pal", kit::Bytes(48, 20)});
    entries.push_back({"artspis.dat", kit::Bytes(78, ' ')});
    return entries;
}

// module: the bytes of "simply.mod", none when empty.
MagazineRun run_magazine(const kit::Config& config, const kit::Bytes& module, bool player = true,
                         int contents_frames = 140) {
    test_support::Magazine mag(config, stand_in_entries());
    if (!module.empty()) kit::write_file_atomic(mag.path() / "simply.mod", module);

    MagazineRun run;
    std::FILE* trace = std::tmpfile();
    harness::Run reader;
    reader.options.directory = mag.path().string();
    reader.options.player = player;
    reader.options.trace = trace;
    reader.keep_sound = true;
    reader.steps = harness::steps("idle\npress n\nidle\nwait " + std::to_string(contents_frames) + "\nidle\npress esc");
    run.exit_code = reader.start(vorx::program_main);
    run.audio = reader.sound;
    run.frames = run.audio.size() / 2 * 70.086 / 44100;
    read_trace(trace, run);
    std::fclose(trace);
    return run;
}

constexpr double samples_per_frame = 44100 / 70.086;

// The stereo samples of frames [from, to).
std::vector<int16_t> frames_of(const MagazineRun& run, uint64_t from, uint64_t to) {
    size_t a = size_t(from * samples_per_frame) * 2, b = std::min(run.audio.size(), size_t(to * samples_per_frame) * 2);
    if (a >= b) return {};
    return std::vector<int16_t>(run.audio.begin() + long(a), run.audio.begin() + long(b));
}

bool silent(const std::vector<int16_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

TEST(PlayerRun, MusicFromStartToStopAndSilenceAround) {
    MagazineRun run = run_magazine({.sound_device = 7, .rate_value = 44000}, music_test::tone_module());
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.player_calls.size(), 3u);
    EXPECT_EQ(run.player_calls[0].substr(0, 14), "int 66 AX=0000");
    EXPECT_EQ(run.player_calls[1].substr(0, 14), "int 66 AX=0100");
    EXPECT_EQ(run.player_calls[2].substr(0, 14), "int 66 AX=0200");
    uint64_t start = run.call_frames[1], stop = run.call_frames[2];
    ASSERT_GT(stop, start + 100);

    EXPECT_TRUE(silent(frames_of(run, 0, start))) << "music before player_start";
    EXPECT_FALSE(silent(frames_of(run, start, start + 1))) << "no music in the frame of player_start";
    for (uint64_t f = start + 1; f < stop; ++f)
        ASSERT_FALSE(silent(frames_of(run, f, f + 1))) << "a silent frame " << f;
    EXPECT_TRUE(silent(frames_of(run, stop + 1, run.frames + 1))) << "music after player_stop";
    // It is the module's tone that is heard.
    EXPECT_NEAR(music_test::crossing_hz(frames_of(run, start + 10, stop)), music_test::tone_hz(), 3.0);
}

TEST(PlayerRun, RateOfTheMonoCardHeardAt8000Hz) {
    MagazineRun run = run_magazine({.sound_device = 3, .rate_value = 149}, music_test::noise_module());
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.call_frames.size(), 3u);
    std::vector<int16_t> music = frames_of(run, run.call_frames[1] + 1, run.call_frames[2]);
    ASSERT_GT(music.size(), 2u * 44100);
    // Noise changes value at almost every sample of the card: the steps of the hold.
    EXPECT_NEAR(music_test::held_rate(music), 8000, 8000 * 0.015);
}

TEST(PlayerRun, SilentRuns) {
    struct Case {
        const char* what;
        kit::Config config;
        bool module, player;  // a module file; a resident player
        size_t calls;
    };
    const Case cases[] = {
        {"no sound device", {.sound_device = 0}, true, true, 0},
        {"no module file", {.sound_device = 7, .rate_value = 44000}, false, true, 3},
        {"no resident player", {.sound_device = 7, .rate_value = 44000}, true, false, 3},
        {"a device code no card answers to", {.sound_device = 9, .rate_value = 149}, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagazineRun run = run_magazine(c.config, c.module ? music_test::tone_module() : kit::Bytes{}, c.player, 40);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.player_calls.size(), c.calls);
        EXPECT_GT(run.frames, 300u);
        EXPECT_TRUE(silent(run.audio));
    }
}

}  // namespace
