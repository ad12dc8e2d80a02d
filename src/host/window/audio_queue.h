// The window host's sound: what the machine made, queued ahead of the audio device by enough to
// ride over a late frame and little enough not to lag.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// What to do with the sound of a frame, from how many bytes the device still has queued.
struct QueuePlan {
    uint32_t silence = 0;  // bytes of silence to put ahead first (starting, or the device ran dry)
    bool drop = false;     // the device plays slower than the machine's clock runs: drop the sound
};
QueuePlan plan_queue(uint32_t queued_bytes);

class AudioQueue {
public:
    AudioQueue() = default;
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;
    ~AudioQueue();

    // Opens the default audio device (after SDL's video); false when there is none. Says nothing:
    // the sound library's own complaints are held off.
    bool open();
    bool is_open() const { return device_ != 0; }
    // Closes the device (before SDL itself is shut down); the destructor does it too.
    void close();

    // Sound taken from the machine: held until send(), so that while the machine runs ahead of
    // the wall clock it goes to the device once per wake-up, not once per frame; at the level
    // set, in percent (100: as the machine made it; 0, or muted: silence, in time as ever).
    void add(const std::vector<int16_t>& samples);
    void set_level(int percent) { level_ = percent; }
    int level() const { return level_; }
    void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    void send();
    // The pacing dropped a lead of the machine's whose sound was already sent: that much of the
    // sound to come is left out, so that the sound stays in step with the pictures.
    void skip(uint64_t sample_pairs);

private:
    unsigned device_ = 0;  // SDL_AudioDeviceID
    std::vector<int16_t> pending_;
    uint64_t skipping_ = 0;  // samples (not pairs) still to leave out
    int level_ = 100;
    bool muted_ = false;
};

// A sample at a level in percent.
int16_t at_level(int16_t sample, int percent);

}  // namespace host
