// The palette: the two fixed entries, the colour schemes as the screen shows them, and the fades
// write by write (from the trace) and frame by frame (from the pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "support/display_harness.h"
#include "support/magazine.h"

namespace {

using namespace display_test;
using vorx::state;

TEST(Palette, LoadFixesEntriesOneAndZero) {
    std::vector<uint8_t> file = palette_entry();
    test_support::Magazine mag({}, {{"ega.pal", file}});
    std::array<uint8_t, 48> loaded{};
    RunResult r = run_program(
        [&] {
            vorx::load_palette("ega.pal");
            std::memcpy(loaded.data(), state().base_palette, 48);
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(r.exit_code, 0);
    std::array<uint8_t, 48> want{};
    std::memcpy(want.data(), file.data(), 48);
    want[3] = 48, want[4] = 48, want[5] = 55;                   // entry 1: the text colour, always
    want[0] = file[9], want[1] = file[10], want[2] = file[11];  // entry 0: entry 3 of the file
    EXPECT_EQ(loaded, want);
}

TEST(Palette, MissingEntryLeavesOnlyTheFixedEntries) {
    test_support::Magazine mag({}, {{"other.pal", palette_entry()}});
    std::array<uint8_t, 48> loaded{};
    run_program(
        [&] {
            vorx::load_palette("ega.pal");
            std::memcpy(loaded.data(), state().base_palette, 48);
        },
        {.directory = mag.path().string()});
    std::array<uint8_t, 48> want{};
    want[3] = 48, want[4] = 48, want[5] = 55;
    EXPECT_EQ(loaded, want);
}

// Which palette channel feeds DAC red, green and blue, scheme by scheme.
struct SchemeCase {
    int before;  // a scheme set first, or -1
    int scheme;
    std::array<int, 3> channels;
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << "scheme " << c.scheme << " after " << c.before; }

class ColourScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(ColourScheme, ScreenShowsTheMappedChannels) {
    const SchemeCase c = GetParam();
    // Two colours with three different channel values each: entry 1 (40, 10, 0), entry 2
    // (7, 33, 60).
    const uint8_t colours[2][3] = {{40, 10, 0}, {7, 33, 60}};
    std::array<int, 3> seen1{}, seen2{};
    RunResult r = run_program([&] {
        vorx::set_graphics_mode();
        if (c.before >= 0) vorx::set_colour_scheme(uint8_t(c.before));
        vorx::set_colour_scheme(uint8_t(c.scheme));
        std::memcpy(&state().working_palette[3], colours, 6);
        vorx::set_identity_attributes();
        vorx::write_dac();
        vorx::select_write_mode_2();
        for (uint16_t x = 0; x < 8; ++x) vorx::plot_pixel_80(0, x, 0, 1);
        for (uint16_t x = 8; x < 16; ++x) vorx::plot_pixel_80(0, x, 0, 2);
        settle();
        seen1 = dac_at(shown(), 3, 0);
        seen2 = dac_at(shown(), 12, 0);
    });
    ASSERT_EQ(r.exit_code, 0);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(seen1[size_t(d)], colours[0][c.channels[size_t(d)]]) << "DAC channel " << d;
        EXPECT_EQ(seen2[size_t(d)], colours[1][c.channels[size_t(d)]]) << "DAC channel " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Palette, ColourScheme,
                         testing::Values(SchemeCase{-1, 0, {0, 1, 2}}, SchemeCase{-1, 1, {0, 2, 1}},
                                         SchemeCase{-1, 2, {1, 0, 2}}, SchemeCase{-1, 3, {1, 2, 0}},
                                         SchemeCase{-1, 4, {2, 0, 1}}, SchemeCase{-1, 5, {2, 1, 0}},
                                         SchemeCase{-1, 6, {0, 0, 0}}, SchemeCase{-1, 7, {0, 0, 1}},
                                         SchemeCase{-1, 8, {0, 1, 0}}, SchemeCase{-1, 9, {1, 0, 0}},
                                         // Other numbers keep the map: grey from red on a fresh start, else the last.
                                         SchemeCase{-1, 10, {0, 0, 0}}, SchemeCase{-1, 255, {0, 0, 0}},
                                         SchemeCase{4, 10, {2, 0, 1}}));

// The DAC updates of a stretch of trace: each is 16 times (index, red, green, blue) with the
// index written before every entry; `frames_before` counts the frame lines since the previous
// update.
struct DacUpdate {
    std::array<int, 48> values{};
    int frames_before = 0;
};

std::vector<DacUpdate> dac_updates(const std::vector<std::string>& lines) {
    std::vector<DacUpdate> updates;
    int frames = 0;
    int entry = -1, component = 0;
    DacUpdate current;
    for (const std::string& line : lines) {
        if (line.rfind("frame ", 0) == 0) {
            ++frames;
            continue;
        }
        unsigned port = 0, value = 0;
        if (std::sscanf(line.c_str(), "out %x %x", &port, &value) != 2) continue;
        if (port == 0x3C8) {
            EXPECT_EQ(int(value), entry + 1) << "DAC index out of order";
            EXPECT_EQ(component, 0) << "index written in the middle of an entry";
            entry = int(value);
            if (entry == 0) current = DacUpdate{{}, frames};
        } else if (port == 0x3C9) {
            current.values[size_t(3 * entry + component)] = int(value);
            if (++component == 3) {
                component = 0;
                if (entry == 15) {
                    updates.push_back(current);
                    entry = -1;
                    frames = 0;
                }
            }
        }
    }
    EXPECT_EQ(entry, -1) << "an incomplete DAC update";
    return updates;
}

// Targets that show the rules: 0 stays, odd ones are overshot, 53..63 are cut at 52, 3 and
// less are not lowered by the fade out.
const std::array<uint8_t, 48> fade_targets = [] {
    std::array<uint8_t, 48> t{};
    const uint8_t some[] = {63, 0, 5, 2, 52, 53, 3, 4, 1, 62, 51, 6, 7, 33, 40, 10};
    for (size_t i = 0; i < 48; ++i) t[i] = some[i % 16];
    return t;
}();

int fade_in_value(int target, int write) {  // write 1..27
    if (write == 27) return target;
    int even_target = target + (target % 2);
    return std::min(2 * write, even_target);
}

int fade_out_value(int start, int write) {
    if (write == 27) return 0;
    if (start <= 3) return start;
    int steps = (start - 3 + 2) / 3;  // subtractions until the value is 3 or less
    return start - 3 * std::min(write, steps);
}

TEST(Palette, FadesWriteByWrite) {
    RunResult r = run_program(
        [] {
            vorx::set_graphics_mode();
            std::memcpy(state().base_palette, fade_targets.data(), 48);
            vorx::set_colour_scheme(0);
            mark();
            vorx::fade_in();
            mark();
            vorx::fade_out();
            mark();
            vorx::palette_black();
            vorx::fade_in();
            mark();
        },
        {.trace = true});
    ASSERT_EQ(r.exit_code, 0);

    std::vector<DacUpdate> in = dac_updates(lines_between_marks(r.trace, 0));
    ASSERT_EQ(in.size(), 27u);
    for (int w = 1; w <= 27; ++w)
        for (size_t j = 0; j < 48; ++j)
            ASSERT_EQ(in[size_t(w - 1)].values[j], fade_in_value(fade_targets[j], w))
                << "fade in, write " << w << ", byte " << j;
    for (size_t a = 0; a < in.size(); ++a)
        for (size_t b = a + 1; b < in.size(); ++b) EXPECT_NE(in[a].values, in[b].values);

    std::vector<DacUpdate> out = dac_updates(lines_between_marks(r.trace, 1));
    ASSERT_EQ(out.size(), 27u);
    for (int w = 1; w <= 27; ++w)
        for (size_t j = 0; j < 48; ++j)
            ASSERT_EQ(out[size_t(w - 1)].values[j], fade_out_value(fade_targets[j], w))
                << "fade out, write " << w << ", byte " << j;

    // Each write waits for its own retrace: one frame between writes.
    for (const auto* fade : {&in, &out})
        for (size_t w = 1; w < fade->size(); ++w) EXPECT_EQ((*fade)[w].frames_before, 1) << "write " << w + 1;

    // Black, then 27 fade writes: 28 updates, each a frame after the one before.
    std::vector<DacUpdate> black_in = dac_updates(lines_between_marks(r.trace, 2));
    ASSERT_EQ(black_in.size(), 28u);
    EXPECT_EQ(black_in[0].values, (std::array<int, 48>{}));
    for (size_t w = 1; w < 28; ++w) EXPECT_EQ(black_in[w].frames_before, 1);
}

// The fade as the screen shows it: a pixel of a colour whose channels fade towards 63 shows each
// of the 27 states for exactly one frame, in order.
TEST(Palette, FadeInSeenFrameByFrame) {
    RunResult r = run_program([] {
        vorx::set_graphics_mode();
        vorx::set_identity_attributes();
        std::memset(state().base_palette, 0, 48);
        state().base_palette[9] = 63;  // entry 3: red 63, green 5, blue 0
        state().base_palette[10] = 5;
        vorx::set_colour_scheme(0);
        vorx::palette_black();
        vorx::select_write_mode_2();
        for (uint16_t x = 0; x < 8; ++x) vorx::plot_pixel_80(0, x, 0, 3);
        settle();
        record(true);
        vorx::fade_in();
        settle();
        record(false);
    });
    ASSERT_EQ(r.exit_code, 0);
    std::vector<std::array<int, 3>> seen;
    for (const machine::Picture& p : r.frames) seen.push_back(dac_at(p, 0, 0));
    size_t first = 0;
    while (first < seen.size() && seen[first][0] == 0) ++first;
    ASSERT_LT(first + 27, seen.size() + 1);
    for (int w = 1; w <= 27; ++w) {
        EXPECT_EQ(seen[first + size_t(w - 1)][0], fade_in_value(63, w)) << "frame of write " << w;
        EXPECT_EQ(seen[first + size_t(w - 1)][1], fade_in_value(5, w)) << "frame of write " << w;
        EXPECT_EQ(seen[first + size_t(w - 1)][2], 0);
    }
    for (size_t f = first + 27; f < seen.size(); ++f) EXPECT_EQ(seen[f], (std::array<int, 3>{63, 5, 0}));
}

}  // namespace
