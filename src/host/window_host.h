// The window host: the picture in an SDL window, keys and mouse from it, the sound through the
// audio device, and virtual time held to the wall clock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host/reader.h"
#include "host/window_layout.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

// What the window host does at the end of a frame, from how far the frame that begins is still
// ahead (its due time less the present moment; negative when the machine is late) and whether
// the program is quiet (it waits for input and the picture stands still).
struct PaceStep {
    enum Wait {
        none,         // the frame is due or late: go on at once
        run_on,       // quiet, and not yet run_ahead in front: go on without sending the sound
        sleep,        // sleep until the frame is due
        until_event,  // quiet and far enough ahead: wait the lead off, woken by a window event
    };
    Wait wait = none;
    bool restart = false;  // so late that pacing starts afresh from the present moment
};
PaceStep pace_step(std::chrono::steady_clock::duration ahead, bool quiet);

// While the program waits for input and the picture stands still, the machine runs up to this
// far ahead of the wall clock and then waits the lead off in one go.
std::chrono::steady_clock::duration run_ahead();
// When the machine has fallen this far behind the wall clock it does not race to catch up.
std::chrono::steady_clock::duration behind_limit();

class WindowHost : public ReaderHost {
public:
    WindowHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script, const Options& options);
    ~WindowHost() override;

    // Opens the window and the audio device; false with a reason when there is no display.
    bool open(std::string& error);
    bool has_sound() const { return audio_ != 0; }

    void frame(machine::Machine& machine) override;

private:
    using Clock = std::chrono::steady_clock;

    void handle_event(machine::Machine& machine, const SDL_Event& event);
    void release_held(machine::Machine& machine);
    void deliver_deferred(machine::Machine& machine);
    void queue_sound(const std::vector<int16_t>& samples);
    void send_sound();
    bool present(machine::Machine& machine);
    Clock::time_point due(machine::Machine& machine) const;
    void pace(machine::Machine& machine, bool quiet);
    void toggle_fullscreen();
    void save_picture(const machine::Picture& picture);
    Rect area_in_window() const;

    Options options_;
    std::string directory_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    unsigned audio_ = 0;  // SDL_AudioDeviceID
    bool video_ready_ = false;

    uint64_t shown_serial_ = 0;  // picture_serial of the picture last put in the window
    bool redraw_ = true;
    bool fullscreen_ = false;
    bool closing_ = false;

    // Keys and buttons sent down to the machine and not yet up, with the frame of their press.
    // A release in the frame of its press waits for the next frame, so that the program sees
    // every press however short (xdotool's are).
    struct Held {
        machine::KeyCode key;
        uint64_t frame;
    };
    std::vector<Held> held_keys_;
    std::vector<machine::KeyCode> deferred_key_ups_;
    bool held_buttons_[2] = {false, false};
    uint64_t button_frame_[2] = {0, 0};
    bool deferred_button_up_[2] = {false, false};
    uint64_t frames_ = 0;

    // Sound taken from the machine and not yet handed to the device: while the machine runs
    // ahead of the wall clock it goes to the device once per wake-up, not once per frame.
    std::vector<int16_t> pending_sound_;

    bool paced_ = false;
    bool input_since_wait_ = false;  // an event from the window came after the last wait
    Clock::time_point anchor_wall_;
    uint64_t anchor_dots_ = 0;
};

}  // namespace host
