// The sound of the resident module player: a module rendered by libxmp as the configured device
// would play it, at the device's rate and in its sample format, then held sample by sample up to
// the machine's 44,100 Hz output, as a DAC without a reconstruction filter would. The player's
// interrupt interface (module_player.h) drives this; the machine's audio pulls samples from it in
// step with virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// The sound devices of the configuration record's device code.
enum class SoundKind : uint8_t {
    silent,    // code 0, and every code no device answers to (8 and above)
    mono8,     // codes 1, 2 (parallel-port DACs), 3 and 5 (mono sound cards): 8-bit mono
    speaker,   // code 4: the PC speaker driven by pulse width, 6-bit mono
    stereo8,   // code 6: the stereo sound card, 8-bit stereo
    stereo16,  // code 7: the wavetable card, 16-bit stereo at 44,100 Hz, interpolated
};

struct DeviceSound {
    SoundKind kind = SoundKind::silent;
    int rate_hz = 0;  // the rate the device plays samples at
};

constexpr uint32_t timer_clock_hz = 1'193'182;  // the programmable interval timer's input clock
constexpr int lowest_device_rate = 4000;        // libxmp renders from 4,000 Hz
constexpr int highest_device_rate = 44100;

// The device that a configuration (device code, rate value) describes. The rate is the timer
// clock divided by the rate value, rounded, as the timer divides it; a rate value of 0 counts as
// 65,536, as the timer counts it. Rates outside 4,000..44,100 Hz are held at those bounds, so a
// rate value of 0 (18 Hz) plays at 4,000 Hz and a rate value below 28 at 44,100 Hz. Code 7
// ignores the rate value and plays at 44,100 Hz.
DeviceSound device_sound(uint16_t sound_device, uint16_t rate_value);

class ModuleSound {
public:
    ModuleSound();
    ~ModuleSound();
    ModuleSound(const ModuleSound&) = delete;
    ModuleSound& operator=(const ModuleSound&) = delete;

    void configure(DeviceSound device);
    const DeviceSound& device() const { return device_; }

    // Loads the module from its file's bytes and starts it from its beginning, replacing what
    // played before. False, and silence, when the bytes are no module libxmp knows (packed
    // files are not unpacked), or when the device is silent.
    bool start(const std::vector<uint8_t>& module);
    void stop();
    bool playing() const { return playing_; }

    // The next `frames` frames of the output, interleaved stereo int16 at 44,100 Hz, written
    // (not mixed) into out. Zeros while nothing plays.
    void render(int16_t* out, size_t frames);

private:
    void next_device_sample();

    void* context_ = nullptr;  // xmp_context
    DeviceSound device_;
    bool playing_ = false;
    int channels_ = 1;            // of the device samples: 1 mono, 2 stereo
    int quantum_shift_ = 0;       // low bits the device's sample format drops
    std::vector<int16_t> block_;  // device samples rendered ahead
    size_t block_frames_ = 0;
    size_t block_index_ = 0;
    uint32_t phase_ = 0;        // of the hold: advances by rate_hz per output frame
    int16_t held_[2] = {0, 0};  // the device sample being held
};

}  // namespace machine
