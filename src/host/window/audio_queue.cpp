#include "host/window/audio_queue.h"

#include <SDL.h>

#include <algorithm>

#include "host/window/sound_quiet.h"
#include "machine/host_interface.h"

namespace host {

namespace {

constexpr uint32_t bytes_per_sample_pair = 4;                                           // stereo int16
constexpr uint32_t sound_target = machine::audio_rate_hz / 16 * bytes_per_sample_pair;  // 62.5 ms
constexpr uint32_t sound_low = machine::audio_rate_hz / 100 * bytes_per_sample_pair;    // 10 ms
constexpr uint32_t sound_high = machine::audio_rate_hz / 4 * bytes_per_sample_pair;     // 250 ms

}  // namespace

QueuePlan plan_queue(uint32_t queued_bytes) {
    QueuePlan plan;
    if (queued_bytes < sound_low)
        plan.silence = sound_target - queued_bytes;
    else if (queued_bytes > sound_high)
        plan.drop = true;
    return plan;
}

AudioQueue::~AudioQueue() { close(); }

void AudioQueue::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool AudioQueue::open() {
    drop_sdl_sound_log();
    QuietStderr quiet;  // the sound back ends' complaints: the window host says it in a line of its own
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = machine::audio_rate_hz;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;  // the device thread wakes 43 times a second, not 86; the queue holds far more
        // No changes allowed: SDL converts to whatever rate and format the device has.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    return device_ != 0;
}

int16_t at_level(int16_t sample, int percent) { return int16_t(int32_t(sample) * percent / 100); }

void AudioQueue::add(const std::vector<int16_t>& samples) {
    size_t from = 0;
    if (skipping_) {
        from = size_t(std::min<uint64_t>(skipping_, samples.size()));
        skipping_ -= from;
    }
    const int level = muted_ ? 0 : level_;
    if (level >= 100) {
        pending_.insert(pending_.end(), samples.begin() + ptrdiff_t(from), samples.end());
        return;
    }
    for (size_t i = from; i < samples.size(); ++i) pending_.push_back(at_level(samples[i], level));
}

void AudioQueue::skip(uint64_t sample_pairs) {
    if (!device_) return;
    skipping_ += sample_pairs * 2;
    const size_t now = size_t(std::min<uint64_t>(skipping_, pending_.size()));
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(now));
    skipping_ -= now;
}

void AudioQueue::send() {
    if (device_) {
        QueuePlan plan = plan_queue(SDL_GetQueuedAudioSize(device_));
        if (plan.silence) {
            std::vector<uint8_t> silence(plan.silence, 0);
            SDL_QueueAudio(device_, silence.data(), uint32_t(silence.size()));
            SDL_PauseAudioDevice(device_, 0);
        }
        if (!plan.drop && !pending_.empty())
            SDL_QueueAudio(device_, pending_.data(), uint32_t(pending_.size() * sizeof(int16_t)));
    }
    pending_.clear();  // keeps its capacity: no allocation per frame
}

}  // namespace host
