// The machine's sound output: 44,100 Hz interleaved stereo int16, made when the host takes it,
// up to the current moment of virtual time: what the module player renders, with the PC
// speaker's beeps (a square wave) mixed in, saturating.
#include <algorithm>

#include "machine/core/machine_core.h"

namespace machine {

namespace {

// The output sample `index` stands for virtual time index * dot_clock_hz / audio_rate_hz.
uint64_t sample_time(uint64_t index) { return index * dot_clock_hz / audio_rate_hz; }

int16_t saturate(int value) { return int16_t(std::clamp(value, -32768, 32767)); }

}  // namespace

void audio_take(Machine& m, std::vector<int16_t>& out) {
    const uint64_t due = m.clock.now * audio_rate_hz / dot_clock_hz;
    if (!m.options.sound || due <= m.audio.samples_done) {
        out.clear();
        return;
    }
    const size_t frames = size_t(due - m.audio.samples_done);
    // The player writes every sample: `out` keeps its size from the last take, so that only
    // what it grows by is zeroed first.
    out.resize(frames * 2);
    player_render(m.player, out.data(), frames);

    auto& beeps = m.speaker.beeps;
    if (!beeps.empty()) {
        // Half a period of the speaker's square wave, in dots: divisor / (2 * PIT clock).
        const uint64_t half_period_numerator = beep_divisor * dot_clock_hz;  // / (2 * pit_clock_hz)
        size_t next_beep = 0;
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t t = sample_time(m.audio.samples_done + i);
            while (next_beep < beeps.size() && beeps[next_beep].end <= t) ++next_beep;
            if (next_beep == beeps.size()) break;
            const auto& b = beeps[next_beep];
            if (t < b.start) continue;
            const uint64_t halves = (t - b.start) * 2 * pit_clock_hz / half_period_numerator;
            const int level = (halves & 1) ? -beep_amplitude : beep_amplitude;
            out[2 * i] = saturate(out[2 * i] + level);
            out[2 * i + 1] = saturate(out[2 * i + 1] + level);
        }
        const uint64_t end_time = sample_time(due);
        beeps.erase(
            std::remove_if(beeps.begin(), beeps.end(), [&](const Speaker::Beep& b) { return b.end <= end_time; }),
            beeps.end());
    }
    m.audio.samples_done = due;
}

}  // namespace machine
