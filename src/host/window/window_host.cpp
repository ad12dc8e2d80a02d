#include "host/window/window_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/window/picture_folder.h"
#include "host/window/sdl_keys.h"

namespace host {

namespace {

// Whether the renderer draws with OpenGL that the CPU rasterises (Mesa's llvmpipe and softpipe).
bool software_opengl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    const unsigned char* name = get_string(0x1F01);  // GL_RENDERER
    if (!name) return false;
    std::string renderer_name(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (renderer_name.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace

WindowHost::WindowHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                       const Options& options)
    : ReaderHost(console, wav, script), options_(options), directory_(options.directory) {}

WindowHost::~WindowHost() {
    audio_.close();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_ready_) SDL_Quit();
}

bool WindowHost::open(std::string& error) {
    const char* no_display =
        "no display (set DISPLAY or WAYLAND_DISPLAY); to run without a window: --headless --script FILE";
    // Without a display SDL falls back on drivers that show nothing (and its Wayland probe
    // complains on standard error): only asked for by name do they count as a display.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    bool driver_asked = set("SDL_VIDEODRIVER");
    if (!driver_asked && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        error = no_display;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: crisp pixels
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display (") + SDL_GetError() + "); to run without a window: --headless --script FILE";
        return false;
    }
    video_ready_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_asked && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = no_display;
        return false;
    }
    fullscreen_ = options_.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("vorx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * options_.scale,
                               480 * options_.scale, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ && !set("SDL_RENDER_DRIVER") && software_opengl(renderer_)) {
        // OpenGL drawn by the CPU (a virtual display, no graphics driver) costs several times
        // what SDL's own software path costs: put the picture straight into the X window instead.
        SDL_DestroyRenderer(renderer_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer

    if (!audio_.open()) std::fputs("vorx: no sound device: reading without sound\n", stderr);
    return true;
}

void WindowHost::frame(machine::Machine& machine) {
    // The machine is closing, or shows its last frame after the program's end: no input, no waiting.
    if (closing_ || machine::program_ended(machine)) {
        audio_.send();
        return;
    }
    audio_.add(take_sound(machine));
    flush_console();

    bool input = held_.new_frame(machine);
    SDL_Event event;
    while (!closing_ && SDL_PollEvent(&event)) {
        handle_event(machine, event);
        input = true;
    }
    if (script() && !closing_) {
        script()->frame(machine);
        closing_ = script()->closed();
    }
    if (closing_) {
        audio_.send();
        return;
    }
    if (input) pacer_.input_since_wait = true;

    // A new picture made while the machine ran ahead waits for its frame's time (picture_due).
    bool new_picture = redraw_ || machine::picture_serial(machine) != shown_serial_;
    if (new_picture) {
        Clock::time_point now = Clock::now();
        Clock::time_point shown_at = picture_due(pacer_, machine::virtual_dots(machine), now);
        if (shown_at > now) {
            audio_.send();
            std::this_thread::sleep_until(shown_at);
        }
    }
    bool presented = present(machine);
    bool quiet = !input && !presented && machine::waiting_for_input(machine) && !held_.anything_held();
    pace(machine, quiet);
}

void WindowHost::handle_event(machine::Machine& machine, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        machine::request_close(machine, exit_host_closed);
        closing_ = true;
        break;
    case SDL_KEYDOWN: {
        if (event.key.repeat) break;  // the machine's keyboard repeats by itself
        SDL_Scancode sc = event.key.keysym.scancode;
        bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (sc == SDL_SCANCODE_F11 || (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))) {
            toggle_fullscreen();
            break;
        }
        if (sc == SDL_SCANCODE_F12) {
            save_picture(machine::picture(machine), directory_);
            break;
        }
        if (auto key = pc_key(sc)) held_.key_down(machine, *key);
        break;
    }
    case SDL_KEYUP: {
        if (auto key = pc_key(event.key.keysym.scancode)) held_.key_up(machine, *key);
        break;
    }
    case SDL_MOUSEMOTION: {
        MousePoint p = mouse_point(area_in_window(), event.motion.x, event.motion.y);
        machine::mouse_move(machine, p.x, p.scan_line);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (button < 0) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        MousePoint p = mouse_point(area_in_window(), event.button.x, event.button.y);
        machine::mouse_move(machine, p.x, p.scan_line);
        held_.button(machine, button, down);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) held_.release_all(machine);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            redraw_ = true;
        break;
    default:
        break;
    }
}

Rect WindowHost::area_in_window() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return picture_area(w, h);
}

// Puts the machine's picture in the window when it is new; true when it did.
bool WindowHost::present(machine::Machine& machine) {
    uint64_t serial = machine::picture_serial(machine);
    if (!redraw_ && serial == shown_serial_) return false;  // nothing new: leave the window as it is
    const machine::Picture& picture = machine::picture(machine);
    if (picture.width <= 0 || picture.height <= 0) return false;
    if (!texture_ || texture_width_ != picture.width || texture_height_ != picture.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        // 32-bit pixels: the format renderers and displays take without converting on the way.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                     picture.height);
        texture_width_ = picture.width;
        texture_height_ = picture.height;
        if (!texture_) return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    // The indices through each palette's colours, as the texture's 32-bit pixels.
    for (size_t p = 0; p < picture.palettes.size(); ++p) {
        const machine::Picture::Palette& palette = picture.palettes[p];
        const int end = p + 1 < picture.palettes.size() ? picture.palettes[p + 1].first_row : picture.height;
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = &palette.rgb[size_t(i) * 3];
            colours[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        }
        for (int y = palette.first_row; y < end; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
            const uint8_t* in = &picture.pixels[size_t(y) * size_t(picture.width)];
            for (int x = 0; x < picture.width; ++x) row[x] = colours[in[x]];
        }
    }
    SDL_UnlockTexture(texture_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Rect a = picture_area(w, h);
    SDL_Rect dest{a.x, a.y, a.w, a.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
    shown_serial_ = serial;
    redraw_ = false;
    return true;
}

// Waits until the frame that begins now is due (host/shared/pacing.h). While `quiet` the machine
// runs on without waiting until it is run_ahead in front of the wall clock, then waits the whole
// lead off at once, woken early by any event of the window.
void WindowHost::pace(machine::Machine& machine, bool quiet) {
    PaceWait step = pace_frame(pacer_, machine::virtual_dots(machine), quiet, Clock::now());
    if (step.wait == PaceStep::run_on) return;  // the sound goes with the next wait
    audio_.send();
    if (step.wait == PaceStep::none) return;
    Clock::time_point when = step.until;
    if (step.wait == PaceStep::sleep) {
        std::this_thread::sleep_until(when);
        return;
    }
    // SDL counts its timeout in whole milliseconds: the rest of the wait is slept.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
        if (left <= 0) break;
        if (SDL_WaitEventTimeout(nullptr, int(left))) return;  // an event: the next frame takes it now
    }
    std::this_thread::sleep_until(when);
}

void WindowHost::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw_ = true;
}

}  // namespace host
