// The window host: the picture in an SDL window, keys and mouse from it, the sound through the
// audio device, and virtual time held to the wall clock. Its parts: held_input (keys and buttons
// on their way to the machine), audio_queue (the sound ahead of the device), pacing (when to go
// on, sleep or wait), picture_layout (where the picture stands and how it is scaled), picture_folder (F12).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/command_line_host.h"
#include "host/shared/held_input.h"
#include "host/shared/pacing.h"
#include "host/shared/picture_layout.h"
#include "host/shared/picture_rows.h"
#include "host/shared/scaled_picture.h"
#include "host/window/audio_queue.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace host {

// How the window opens, and where F12 puts its pictures.
struct WindowSettings {
    int scale = 2;  // the first size: scale times 640x480
    bool fullscreen = false;
    std::string picture_folder = ".";
    int volume = 100;  // the sound's level, in percent
};

class WindowHost : public CommandLineHost {
public:
    WindowHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
               const WindowSettings& settings);
    ~WindowHost() override;

    // Opens the window and the audio device; false with a reason when there is no display.
    bool open(std::string& error);
    bool has_sound() const { return audio_.is_open(); }

    void frame(machine::Machine& machine) override;
    void begin_run() override;

private:
    using Clock = PaceClock;

    void handle_event(machine::Machine& machine, const SDL_Event& event);
    // While a link is replayed: the window's events now and then, so that it can be closed and
    // moved; nothing else reaches the machine.
    void events_while_replaying(machine::Machine& machine);
    // Ctrl+C copies the text shown, Ctrl+L the link to the screen, Ctrl+M mutes and unmutes the
    // sound; true for these, for Ctrl itself and for any key pressed with it, none of which
    // reaches the magazine.
    bool copy_shortcut(machine::Machine& machine, const SDL_Event& event);
    bool present(machine::Machine& machine);
    bool present_on_surface(const machine::Picture& picture);
    bool present_with_renderer(const machine::Picture& picture);
    void pace(machine::Machine& machine, bool quiet);
    void toggle_fullscreen();
    Rect area_in_window() const;

    WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    // With a graphics processor: a renderer, the picture's texture at its own size and the texture
    // it is scaled up into by whole factors.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    ShownRows texture_rows_;
    ChangedRows changed_;
    SDL_Texture* scaled_texture_ = nullptr;
    int scaled_width_ = 0, scaled_height_ = 0;
    // Without one (renderer_ null): the window's own pixels, the picture scaled into them here.
    SDL_Surface* surface_ = nullptr;
    int surface_width_ = 0, surface_height_ = 0;
    ScaledPicture scaled_;
    struct FreeSurface {
        void operator()(SDL_Surface* s) const;
    };
    std::unique_ptr<SDL_Surface, FreeSurface> staging_;
    AudioQueue audio_;
    bool video_ready_ = false;

    uint64_t shown_serial_ = 0;  // picture_serial of the picture last put in the window
    bool redraw_ = true;
    // Pictures at most at the display's rate (its refresh period; zero when it is 70 Hz or more).
    PictureRate picture_rate_;
    Clock::duration display_period_{};
    bool picture_held_ = false;  // a new picture waits for the display's next slot
    bool fullscreen_ = false;
    bool closing_ = false;
    bool minimised_ = false;  // nothing is drawn while the window is minimised
    Clock::time_point replay_events_at_{};

    HeldInput held_;

    Pacer pacer_;
};

}  // namespace host
