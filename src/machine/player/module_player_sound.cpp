#include "machine/player/module_player_sound.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

#include "machine/host_interface.h"

namespace machine {

namespace {

constexpr size_t block_size = 512;  // device frames rendered at a time

xmp_context ctx(void* p) { return static_cast<xmp_context>(p); }

}  // namespace

DeviceSound device_sound(uint16_t sound_device, uint16_t rate_value) {
    DeviceSound d;
    switch (sound_device) {
    case 1:
    case 2:
    case 3:
    case 5:
        d.kind = SoundKind::mono8;
        break;
    case 4:
        d.kind = SoundKind::speaker;
        break;
    case 6:
        d.kind = SoundKind::stereo8;
        break;
    case 7:
        d.kind = SoundKind::stereo16;
        break;
    default:
        return d;
    }
    if (d.kind == SoundKind::stereo16) {
        d.rate_hz = highest_device_rate;
        return d;
    }
    uint32_t divisor = rate_value == 0 ? 65536u : rate_value;
    uint32_t rate = (timer_clock_hz + divisor / 2) / divisor;
    d.rate_hz = int(std::clamp<uint32_t>(rate, lowest_device_rate, highest_device_rate));
    return d;
}

ModuleSound::ModuleSound() : context_(xmp_create_context()) {}

ModuleSound::~ModuleSound() {
    stop();
    if (context_) xmp_free_context(ctx(context_));
}

void ModuleSound::configure(DeviceSound device) { device_ = device; }

bool ModuleSound::start(const std::vector<uint8_t>& module) {
    stop();
    if (!context_ || device_.kind == SoundKind::silent || module.empty()) return false;
    // From memory the library unpacks nothing (from a file path it would unpack a compressed
    // file into a temporary file of the host's): a packed module is no module it knows.
    if (xmp_load_module_from_memory(ctx(context_), const_cast<uint8_t*>(module.data()), long(module.size())) != 0)
        return false;

    bool stereo = device_.kind == SoundKind::stereo8 || device_.kind == SoundKind::stereo16;
    channels_ = stereo ? 2 : 1;
    quantum_shift_ = device_.kind == SoundKind::stereo16 ? 0 : device_.kind == SoundKind::speaker ? 10 : 8;
    if (xmp_start_player(ctx(context_), device_.rate_hz, stereo ? 0 : XMP_FORMAT_MONO) != 0) {
        xmp_release_module(ctx(context_));
        return false;
    }
    // The 8-bit cards and the speaker take every sample as it comes; the wavetable card
    // interpolates between a sample's points.
    xmp_set_player(ctx(context_), XMP_PLAYER_INTERP,
                   device_.kind == SoundKind::stereo16 ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);

    block_.assign(block_size * size_t(channels_), 0);
    block_frames_ = 0;
    block_index_ = 0;
    phase_ = 0;
    playing_ = true;
    next_device_sample();
    return true;
}

void ModuleSound::stop() {
    if (!playing_) return;
    xmp_end_player(ctx(context_));
    xmp_release_module(ctx(context_));
    playing_ = false;
    held_[0] = held_[1] = 0;
}

// The device's next sample, in the device's own resolution: the low bits its format cannot
// carry are dropped (rounded towards minus infinity, as taking the high byte does).
void ModuleSound::next_device_sample() {
    if (block_index_ >= block_frames_) {
        // With loop checking off the module plays on from its restart position when it ends.
        xmp_play_buffer(ctx(context_), block_.data(), int(block_.size() * sizeof(int16_t)), 0);
        block_frames_ = block_size;
        block_index_ = 0;
    }
    const int16_t* s = &block_[block_index_ * size_t(channels_)];
    ++block_index_;
    auto quantise = [this](int16_t v) { return int16_t((v >> quantum_shift_) * (1 << quantum_shift_)); };
    held_[0] = quantise(s[0]);
    held_[1] = channels_ == 2 ? quantise(s[1]) : held_[0];
}

// Zero-order hold: each device sample stands for as many output frames as its time covers.
void ModuleSound::render(int16_t* out, size_t frames) {
    if (!playing_) {
        std::memset(out, 0, frames * 2 * sizeof(int16_t));
        return;
    }
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = held_[0];
        out[2 * i + 1] = held_[1];
        phase_ += uint32_t(device_.rate_hz);
        while (phase_ >= uint32_t(audio_rate_hz)) {
            phase_ -= uint32_t(audio_rate_hz);
            next_device_sample();
        }
    }
}

}  // namespace machine
