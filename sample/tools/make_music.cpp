// The sample magazine's music "simply.mod": a short 4-channel ProTracker module composed here,
// with synthetic samples: a bass, an arpeggio chord voice, a melody and three drums.
//
//   make_music OUT.mod
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "kit/formats/module_writer.h"

namespace {

using kit::ModuleNote;
using kit::ModulePattern;

// Numbers start at 1 because 0 in a pattern row means no new sample. The order must match the
// order in which main pushes the samples.
enum Sample : uint8_t { bass = 1, chord, lead, kick, snare, hat };

// Drum sounds, rendered for playback at C-2 (about 8,287 bytes a second) or C-3 (hat).
std::vector<int8_t> drum(int kind) {
    // Rendering at the rate of the note that later plays the drum keeps its length and pitch as
    // computed. A drum played at another note would change both.
    const double rate = kit::period_rate_hz(kit::note_period(kit::note(kind == 2 ? "C-3" : "C-2")));
    const double seconds = kind == 0 ? 0.28 : kind == 1 ? 0.2 : 0.06;
    // A module counts sample lengths in 16-bit words, so the length is rounded down to even: the
    // snare's 0.2 s gives 1657 bytes, cut to 1656.
    std::vector<int8_t> out(size_t(rate * seconds) & ~size_t(1));
    uint32_t noise = 0x1234567u;
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate, v = 0;
        // A linear congruential generator that relies on unsigned wrap-around. The fixed seed
        // makes the same noise in every run.
        noise = noise * 1664525u + 1013904223u;
        // The shift drops the low 8 bits, the least random ones of such a generator, and leaves a
        // signed 24-bit value, scaled to -1 up to just under 1.
        double white = double(int32_t(noise) >> 8) / double(1 << 23);
        if (kind == 0) {  // kick: a falling sine
            // The phase is summed step by step because the frequency changes, from 155 Hz at the
            // start towards 45 Hz.
            phase += 2 * std::numbers::pi * (45 + 110 * std::exp(-t * 25)) / rate;
            v = std::sin(phase) * std::exp(-t * 9);
        } else if (kind == 1) {  // snare: noise over a short tone
            phase += 2 * std::numbers::pi * 190 / rate;
            v = (0.65 * white + 0.4 * std::sin(phase)) * std::exp(-t * 18);
        } else {  // hat: bright noise
            v = white * std::exp(-t * 60);
        }
        // The clamp matters for the snare, whose mix can reach 0.65 + 0.4 = 1.05. The peak of 120
        // stays inside int8_t.
        out[i] = int8_t(std::lround(std::clamp(v, -1.0, 1.0) * 120));
    }
    return out;
}

std::vector<int8_t> saw_cycle(size_t n) {
    std::vector<int8_t> out(n);
    // Rises from -120 to 120, both ends included: for n = 32, i = 1 gives -113 and i = 31 gives
    // 120. n must be at least 2, as n - 1 divides.
    for (size_t i = 0; i < n; ++i) out[i] = int8_t(-120 + int(240 * i / (n - 1)));
    return out;
}

ModuleNote play(const char* note, uint8_t sample, uint8_t effect = 0, uint8_t parameter = 0) {
    return {kit::note_period(kit::note(note)), sample, effect, parameter};
}

// A minor, F, C, G: one bar of 16 rows each.
struct Chord {
    const char* root1;   // bass
    const char* octave;  // bass, an octave up
    const char* fifth;
    const char* root2;  // chord voice
    // The two hex digits are semitones above the root that the arpeggio effect cycles through:
    // 0x37 on A gives A, C, E.
    uint8_t arpeggio;   // 0x37 minor, 0x47 major
};
const Chord chords[4] = {
    {"A-1", "A-2", "E-2", "A-2", 0x37},
    {"F-1", "F-2", "C-2", "F-2", 0x47},
    {"C-2", "C-3", "G-2", "C-2", 0x47},
    {"G-1", "G-2", "D-2", "G-2", 0x47},
};

// Writes channel 0 only. The four part writers use separate channels, so their order of calls on a
// pattern does not matter.
void bass_line(ModulePattern& p) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chords[bar];
        const std::pair<int, const char*> hits[] = {{0, c.root1},  {3, c.root1},  {6, c.octave}, {8, c.root1},
                                                    {11, c.fifth}, {12, c.root1}, {14, c.octave}};
        for (auto& [row, n] : hits) p.rows[size_t(16 * bar + row)][0] = play(n, bass);
    }
}

void drums(ModulePattern& p, bool fill) {
    for (int row = 0; row < 64; ++row) {
        ModuleNote& n = p.rows[size_t(row)][3];
        int r = row % 16;
        // The tests run from strongest to weakest: row 10 of a bar is a hat unless the fill makes
        // it a kick.
        if (r == 0 || r == 8 || (fill && r == 10))
            n = play("C-2", kick);
        else if (r == 4 || r == 12)
            n = play("C-2", snare);
        else if (r % 2 == 0)
            n = play("C-3", hat, 0xC, r % 4 == 2 ? 40 : 24);
        // Comes last so that it replaces what the bar pattern put on rows 60 to 63, with snares
        // rising in volume: 30, 38, 46, 54.
        if (fill && row >= 60) n = play("C-2", snare, 0xC, uint8_t(30 + 8 * (row - 60)));
    }
}

void chord_voice(ModulePattern& p) {
    for (int bar = 0; bar < 4; ++bar)
        for (int r = 0; r < 16; ++r) {
            ModuleNote& n = p.rows[size_t(16 * bar + r)][1];
            if (r == 0 || r == 8)
                n = play(chords[bar].root2, chord, 0x0, chords[bar].arpeggio);
            else
                n = {0, 0, 0x0, chords[bar].arpeggio};
        }
}

// Melodies over the four bars: (row, note) pairs, a vibrato on long notes.
void melody(ModulePattern& p, const std::vector<std::pair<int, const char*>>& notes) {
    for (size_t i = 0; i < notes.size(); ++i) {
        int row = notes[i].first;
        // Rows must ascend and stay below 64. The last note runs to the end of the pattern.
        int next = i + 1 < notes.size() ? notes[i + 1].first : 64;
        p.rows[size_t(row)][2] = play(notes[i].second, lead);
        // Vibrato (speed 3, depth 4) starts three rows after the note: a note on row 16 followed
        // by one on row 22 gets it on rows 19 to 21. A note followed sooner than four rows later
        // gets none.
        for (int r = row + 3; r < next; ++r) p.rows[size_t(r)][2] = {0, 0, 0x4, 0x34};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music OUT.mod\n");
        return 2;
    }
    try {
        kit::Module m;
        m.title = "simply";
        m.samples.push_back(kit::looped_sample("bass", kit::square_cycle(32), 44));
        m.samples.push_back(kit::looped_sample("chord", saw_cycle(32), 22));
        m.samples.push_back(kit::looped_sample("lead", kit::sine_cycle(32), 48));
        const char* names[3] = {"kick", "snare", "hat"};
        // k serves as both the name index and the kind passed to drum, and the pushes land as
        // samples 4 to 6, matching kick, snare and hat.
        for (int k = 0; k < 3; ++k) {
            kit::ModuleSample s;
            s.name = names[k];
            s.data = drum(k);
            s.volume = k == 2 ? 40 : 60;
            m.samples.push_back(s);
        }
        m.patterns.resize(4);
        // Pattern 0 is an introduction with bass and drums alone. The chords join from pattern 1
        // and the melody from pattern 2.
        bass_line(m.patterns[0]);
        drums(m.patterns[0], false);
        for (int p = 1; p < 4; ++p) {
            bass_line(m.patterns[size_t(p)]);
            chord_voice(m.patterns[size_t(p)]);
            drums(m.patterns[size_t(p)], p == 3);
        }
        melody(m.patterns[2], {{0, "E-3"},
                               {4, "A-3"},
                               {8, "G-3"},
                               {12, "E-3"},
                               {16, "F-3"},
                               {22, "E-3"},
                               {24, "C-3"},
                               {32, "E-3"},
                               {36, "G-3"},
                               {40, "C-3"},
                               {44, "D-3"},
                               {48, "D-3"},
                               {52, "G-2"},
                               {56, "B-2"},
                               {60, "D-3"}});
        melody(m.patterns[3], {{0, "A-3"},
                               {6, "G-3"},
                               {8, "E-3"},
                               {12, "C-3"},
                               {16, "A-2"},
                               {20, "C-3"},
                               {24, "F-3"},
                               {32, "G-3"},
                               {36, "E-3"},
                               {40, "C-3"},
                               {46, "D-3"},
                               {48, "B-2"},
                               {52, "D-3"},
                               {56, "G-3"},
                               {60, "B-2"}});
        // The introduction plays once, then patterns 1 to 3 twice: 7 positions of 64 rows, 448
        // rows in all.
        m.order = {0, 1, 2, 3, 1, 2, 3};
        // The module is built in full before the writing begins, so an exception while building
        // leaves the output path untouched.
        kit::write_file_atomic(argv[1], kit::build_module(m));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_music: %s\n", e.what());
        return 1;
    }
    return 0;
}
