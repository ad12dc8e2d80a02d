// Small modules made for the tests with the kit's module writer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/formats/module_writer.h"

namespace music_test {

// One looped sine cycle of 32 bytes at C-2 (259 Hz) on channel 0, held for the whole pattern.
inline kit::Bytes tone_module() {
    kit::Module m;
    m.title = "tone";
    m.samples.push_back(kit::looped_sample("sine", kit::sine_cycle(32)));
    m.patterns.resize(1);
    m.patterns[0].rows[0][0] = {kit::note_period(kit::note("C-2")), 1, 0, 0};
    m.order = {0};
    return kit::build_module(m);
}

inline double tone_hz() { return kit::period_rate_hz(kit::note_period(kit::note("C-2"))) / 32; }

// Looped noise on all four channels at two pitches whose sample rates (29.6 and 31.4 kHz) lie
// above every device rate but the wavetable card's: neighbouring samples almost never repeat,
// and the left and right channels differ.
inline kit::Bytes noise_module() {
    kit::Module m;
    m.title = "noise";
    std::vector<int8_t> noise(4096);
    uint32_t x = 12345;
    for (int8_t& v : noise) {
        x = x * 1103515245u + 12345u;
        v = int8_t(x >> 24);
    }
    m.samples.push_back(kit::looped_sample("noise", noise));
    m.patterns.resize(1);
    for (int c = 0; c < 4; ++c)
        m.patterns[0].rows[0][c] = {kit::note_period(kit::note(c % 2 ? "B-3" : "A-3")), 1, 0, 0};
    m.order = {0};
    return kit::build_module(m);
}

// Output measurements on interleaved stereo int16 frames.

// The rate at which a held signal takes new values, counted from the steps of the hold: the
// runs of equal samples a second. The commonest run length is one hold; a run of one and a
// half times that or longer is a new sample that repeated the value before it, and counts as as
// many samples as the mean single run fits into it. The first run, cut by the window, is left out.
inline double held_rate(const std::vector<int16_t>& stereo, int channel = 0) {
    std::vector<int> runs;
    int run = 1;
    size_t frames = stereo.size() / 2;
    size_t counted_from = 0;
    for (size_t i = 1; i < frames; ++i) {
        if (stereo[2 * i + channel] != stereo[2 * (i - 1) + channel]) {
            if (counted_from == 0)
                counted_from = i;
            else
                runs.push_back(run);
            run = 1;
        } else {
            ++run;
        }
    }
    if (runs.size() < 3) return 0;
    std::map<int, int> histogram;
    for (int r : runs) ++histogram[r];
    int commonest = std::max_element(histogram.begin(), histogram.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                    })->first;
    double single_sum = 0;
    int singles = 0;
    for (int r : runs)
        if (r < 1.5 * commonest) single_sum += r, ++singles;
    double mean_single = single_sum / singles;
    double samples = 0, length = 0;
    for (int r : runs) {
        samples += r < 1.5 * commonest ? 1 : std::round(r / mean_single);
        length += r;
    }
    return samples * 44100.0 / length;
}

// Upward zero crossings per second of one channel.
inline double crossing_hz(const std::vector<int16_t>& stereo, int channel = 0) {
    size_t frames = stereo.size() / 2;
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i)
        if (stereo[2 * (i - 1) + channel] < 0 && stereo[2 * i + channel] >= 0) ++crossings;
    return crossings * 44100.0 / double(frames);
}

}  // namespace music_test
