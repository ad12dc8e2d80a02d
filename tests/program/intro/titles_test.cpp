// The intro frame by frame: the colour table each frame shows, read off the picture, through
// the first title's fade in and out, the second title's fade in, its lit time and its fade out.
#include <gtest/gtest.h>

#include <array>

#include "program/display/display.h"
#include "program/input/input.h"
#include "program/intro/intro.h"
#include "program/intro/packed.h"
#include "program/state.h"
#include "support/harness.h"
#include "support/magazine.h"

namespace {

using intro_test::Bytes;
using Palette = std::array<uint8_t, 768>;

constexpr int lit_frames = 20;  // what the rest of start-up takes between the second fade in and out

void intro_program() {
    vorx::reset_state();
    vorx::show_first_title();
    vorx::show_second_title();
    vorx::install_keyboard_handler();  // keys reach the program's own handler from here on
    for (int i = 0; i < lit_frames; ++i) vorx::wait_vertical_retrace();
    vorx::end_titles();
    for (int i = 0; i < 3; ++i) vorx::wait_vertical_retrace();
    vorx::remove_keyboard_handler();
    machine::exit_program(0);
}

struct Frame {
    Palette dac{};      // the colour table, 6-bit components, from the picture's bottom row
    bool black = true;  // every pixel black
    int shows = 0;      // bit t - 1 set: every pixel is title t's index through dac
};

Palette palette_of(const Bytes& raw) {
    Palette p;
    std::copy(raw.begin() + intro_test::pixel_bytes, raw.begin() + intro_test::decoded_bytes, p.begin());
    return p;
}

uint8_t to8(uint8_t v) { return uint8_t(v << 2 | v >> 4); }

class Titles : public ::testing::Test {
protected:
    Titles() {
        pictures[0] = intro_test::test_picture(1);
        pictures[1] = intro_test::test_picture(2);
        palettes[0] = palette_of(pictures[0]);
        palettes[1] = palette_of(pictures[1]);
    }

    // Runs the intro; press(frame) may press keys as each frame begins.
    std::vector<Frame> run(std::function<void(machine::Machine&, uint64_t)> input = {}) {
        test_support::Magazine mag(
            {}, {{"mag.adp", intro_test::pack(pictures[0])}, {"vorx.adp", intro_test::pack(pictures[1])}});
        std::vector<Frame> frames;
        harness::Run host;
        host.on_frame = [&](machine::Machine& m, uint64_t) {
            const machine::Picture& picture = machine::picture(m);
            if (picture.width != 320 || picture.height != 200) return;  // not yet in mode 13h
            const std::vector<uint8_t> rgb = machine::picture_rgb(picture);
            Frame f;
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) f.dac[3 * i + c] = uint8_t(rgb[(199 * 320 + i) * 3 + c] >> 2);
            f.black = std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0; });
            for (int t = 0; t < 2; ++t) {
                bool all = true;
                for (size_t p = 0; p < intro_test::pixel_bytes && all; ++p)
                    for (int c = 0; c < 3; ++c) all = all && rgb[p * 3 + c] == to8(f.dac[pictures[t][p] * 3 + c]);
                if (all) f.shows |= 1 << t;
            }
            frames.push_back(f);
            if (input) input(m, machine::frame_number(m));
        };
        host.options.directory = mag.path().string();
        EXPECT_EQ(host.start(intro_program), 0) << host.output;
        return frames;
    }

    static Palette fade_in_step(const Palette& target, int k) {
        Palette p;
        for (size_t c = 0; c < p.size(); ++c) p[c] = k > 64 ? target[c] : uint8_t(std::min<int>(k, target[c]));
        return p;
    }
    static Palette fade_out_step(const Palette& target, int k) {
        Palette p;
        for (size_t c = 0; c < p.size(); ++c) p[c] = k > 64 ? 0 : uint8_t(std::max<int>(target[c] - k, 0));
        return p;
    }

    // Checks the 65 frames of a fade from `at`, each showing title t, and returns the frame after.
    size_t expect_fade(const std::vector<Frame>& frames, size_t at, int t, bool in) {
        for (int k = 1; k <= 65; ++k) {
            SCOPED_TRACE(testing::Message() << "title " << t << (in ? " fade in" : " fade out") << " step " << k);
            if (at + k - 1 >= frames.size()) {
                ADD_FAILURE() << "the run ended during the fade";
                return frames.size();
            }
            const Frame& f = frames[at + k - 1];
            EXPECT_EQ(f.dac, in ? fade_in_step(palettes[t - 1], k) : fade_out_step(palettes[t - 1], k));
            EXPECT_TRUE(f.shows & (1 << (t - 1)));
        }
        return at + 65;
    }

    static size_t first_lit(const std::vector<Frame>& frames, size_t from) {
        while (from < frames.size() && frames[from].black) ++from;
        return from;
    }

    Bytes pictures[2];
    Palette palettes[2];
};

TEST_F(Titles, FadesFrameByFrame) {
    std::vector<Frame> frames = run();

    size_t at = first_lit(frames, 0);
    ASSERT_LT(at, frames.size());
    ASSERT_GT(at, 0u) << "the colour table is black before the first fade in";
    at = expect_fade(frames, at, 1, true);
    at = expect_fade(frames, at, 1, false);  // straight after the fade in, nothing waits

    // Black while the second title is decoded unseen, then its fade in.
    at = first_lit(frames, at);
    at = expect_fade(frames, at, 2, true);
    size_t lit = 0;
    while (at < frames.size() && frames[at].dac == palettes[1] && frames[at].shows == 2) ++at, ++lit;
    EXPECT_GE(lit, size_t(lit_frames) - 1);
    EXPECT_LE(lit, size_t(lit_frames) + 1);
    // fade_out_256's first write shows the first lowered step.
    at = expect_fade(frames, at, 2, false);
    for (; at < frames.size(); ++at) EXPECT_TRUE(frames[at].black) << "frame " << at;
}

// The edges: a target of 0 never leaves 0, a target of 63 is reached at the 63rd step and
// not before, and a component that reaches 0 in the fade out stays there.
TEST_F(Titles, EdgeComponents) {
    std::vector<Frame> frames = run();
    size_t in = first_lit(frames, 0);
    ASSERT_LE(in + 130, frames.size());
    // Entry 0 is (0, 1, 2), entry 6 is (63, 0, 1), entry 5 is (62, 63, 0).
    for (int k = 1; k <= 65; ++k) {
        const Palette& d = frames[in + k - 1].dac;
        EXPECT_EQ(d[0], 0) << k;
        EXPECT_EQ(d[1], 1) << k;
        EXPECT_EQ(d[2], std::min(k, 2)) << k;
        EXPECT_EQ(d[18], std::min(k, 63)) << k;
        EXPECT_EQ(d[16], std::min(k, 63)) << k;
        EXPECT_EQ(d[15], std::min(k, 62)) << k;
    }
    EXPECT_EQ(frames[in + 61].dac[18], 62);
    EXPECT_EQ(frames[in + 62].dac[18], 63);
    size_t out = in + 65;
    for (int k = 1; k <= 65; ++k) {
        const Palette& d = frames[out + k - 1].dac;
        EXPECT_EQ(d[1], 0) << k;                     // 1 goes at the first step
        EXPECT_EQ(d[2], std::max(2 - k, 0)) << k;    // and stays at 0
        EXPECT_EQ(d[18], std::max(63 - k, 0)) << k;  // 63 needs all 63 steps
    }
    EXPECT_EQ(frames[out + 62].dac[18], 0);
    EXPECT_EQ(frames[out + 61].dac[18], 1);
}

// Keys typed during the intro, before and after the program's keyboard handler is installed,
// change neither what is shown nor for how long.
TEST_F(Titles, KeysChangeNothing) {
    std::vector<Frame> quiet = run();
    std::vector<Frame> typed = run([](machine::Machine& m, uint64_t frame) {
        static const machine::KeyCode keys[] = {
            {0x1C, false}, {0x01, false}, {0x39, false}, {0x4D, true}, {0x1E, false}};
        if (frame % 23 == 5) machine::key_down(m, keys[frame / 23 % 5]);
        if (frame % 23 == 7) machine::key_up(m, keys[frame / 23 % 5]);
    });
    ASSERT_EQ(typed.size(), quiet.size());
    for (size_t i = 0; i < quiet.size(); ++i) {
        EXPECT_EQ(typed[i].dac, quiet[i].dac) << "frame " << i;
        EXPECT_EQ(typed[i].shows, quiet[i].shows) << "frame " << i;
    }
}

}  // namespace
