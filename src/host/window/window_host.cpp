#include "host/window/window_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/reader_exit_codes.h"
#include "host/shared/scaled_picture.h"
#include "host/window/picture_folder.h"
#include "host/window/sdl_keys.h"

namespace host {

namespace {

// Whether the renderer draws with a graphics processor: not SDL's software renderer, nor OpenGL
// that the CPU rasterises (Mesa's llvmpipe and softpipe).
bool accelerated(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return true;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return true;
    const unsigned char* name = get_string(0x1F01);  // GL_RENDERER
    if (!name) return true;
    std::string renderer_name(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (renderer_name.find(soft) != std::string::npos) return false;
    return true;
}

// A window surface's pixels as PixelFormat32, when they are 32 bits of 8-bit channels.
bool pixel_format32(const SDL_PixelFormat* f, PixelFormat32& out) {
    if (f->BytesPerPixel != 4 || f->Rloss || f->Gloss || f->Bloss || f->Rshift % 8 || f->Gshift % 8 || f->Bshift % 8)
        return false;
    out = PixelFormat32{f->Rshift, f->Gshift, f->Bshift, f->Amask};
    return true;
}

}  // namespace

WindowHost::WindowHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                       const WindowSettings& settings)
    : CommandLineHost(console, wav, script), settings_(settings) {
    held_.send_through(&input_log());
}

void WindowHost::FreeSurface::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

WindowHost::~WindowHost() {
    staging_.reset();
    audio_.close();
    if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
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
    fullscreen_ = settings_.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("vorx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * settings_.scale,
                               480 * settings_.scale, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!set("SDL_RENDER_DRIVER") && (!renderer_ || !accelerated(renderer_))) {
        // No graphics driver (a virtual display, OpenGL drawn by the CPU): SDL's renderers would
        // scale in software, at several times the cost of scaling here. The picture goes straight
        // into the window's own pixels, only the rows that changed (scaled_picture.h).
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window_)) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
    } else if (!renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer

    if (!audio_.open()) std::fputs("vorx: no sound device: reading without sound\n", stderr);
    audio_.set_level(settings_.volume);
    return true;
}

void WindowHost::events_while_replaying(machine::Machine& machine) {
    const Clock::time_point now = Clock::now();
    if (now - replay_events_at_ < std::chrono::milliseconds(50)) return;
    replay_events_at_ = now;
    SDL_Event event;
    while (!closing_ && SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            close_while_replaying(machine, vorx::reader_exit::host_closed);
            closing_ = true;
        } else if (event.type == SDL_WINDOWEVENT) {
            redraw_ = true;
        }
    }
}

void WindowHost::frame(machine::Machine& machine) {
    if (replaying(machine)) {
        if (link_replay_running()) events_while_replaying(machine);
        return;
    }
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
    if (input) {
        // The answer at once: the lead run ahead while quiet drops, and its sound with it.
        const PaceClock::duration dropped = take_input(pacer_, machine::virtual_dots(machine), Clock::now());
        audio_.skip(uint64_t(std::chrono::duration<double>(dropped).count() * machine::audio_rate_hz));
    }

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
    bool presented = !minimised_ && present(machine);
    bool quiet =
        !input && !presented && !picture_held_ && machine::waiting_for_input(machine) && !held_.anything_held();
    pace(machine, quiet);
}

void WindowHost::handle_event(machine::Machine& machine, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        machine::request_close(machine, vorx::reader_exit::host_closed);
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
            save_picture(machine::picture(machine), settings_.picture_folder);
            break;
        }
        if (copy_shortcut(machine, event)) break;
        if (auto key = pc_key(sc)) held_.key_down(machine, *key);
        break;
    }
    case SDL_KEYUP: {
        if (auto key = pc_key(event.key.keysym.scancode)) held_.key_up(machine, *key);
        break;
    }
    case SDL_MOUSEMOTION: {
        MousePoint p = mouse_point(area_in_window(), event.motion.x, event.motion.y);
        input_log().mouse_move(machine, p.x, p.scan_line);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (button < 0) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        MousePoint p = mouse_point(area_in_window(), event.button.x, event.button.y);
        input_log().mouse_move(machine, p.x, p.scan_line);
        held_.button(machine, button, down);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) held_.release_all(machine);
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_HIDDEN)
            minimised_ = true;
        if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
            minimised_ = false;
            redraw_ = true;
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            redraw_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
    case SDL_RENDER_DEVICE_RESET:  // the textures are gone with the device: made again
        if (texture_) SDL_DestroyTexture(texture_);
        if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
        texture_ = scaled_texture_ = nullptr;
        redraw_ = true;
        break;
    default:
        break;
    }
}

bool WindowHost::copy_shortcut(machine::Machine& machine, const SDL_Event& event) {
    const SDL_Scancode sc = event.key.keysym.scancode;
    // Ctrl, and the keys pressed with it, are the window's: the magazine's keys are plain keys
    // (and a link made with Ctrl held would lead to a key held down).
    if (sc == SDL_SCANCODE_LCTRL || sc == SDL_SCANCODE_RCTRL) return true;
    if (!(event.key.keysym.mod & KMOD_CTRL)) return false;
    if (sc == SDL_SCANCODE_M) {
        audio_.set_muted(!audio_.muted());
        std::fputs(audio_.muted() ? "vorx: the sound is muted (Ctrl+M turns it on)\n" : "vorx: the sound is on\n",
                   stderr);
        return true;
    }
    if (sc != SDL_SCANCODE_C && sc != SDL_SCANCODE_L) return true;
    const std::string what = sc == SDL_SCANCODE_C ? screen_text(machine) : screen_link(machine);
    if (sc == SDL_SCANCODE_L && what.empty())
        std::fprintf(stderr, "vorx: the way to this screen is too long for a link (at most %zu characters)\n",
                     link_length_limit);
    else if (SDL_SetClipboardText(what.c_str()) != 0)
        std::fprintf(stderr, "vorx: cannot copy to the clipboard: %s\n", SDL_GetError());
    else if (sc == SDL_SCANCODE_L)
        std::fprintf(stderr, "vorx: the link to this screen is on the clipboard: %s\n", what.c_str());
    return true;
}

// After a link that led nowhere: a fresh machine, nothing kept of the last one.
void WindowHost::begin_run() {
    ReaderHost::begin_run();
    held_ = HeldInput();
    held_.send_through(&input_log());
    shown_serial_ = 0;
    redraw_ = true;
    closing_ = false;
    pacer_ = Pacer();
    if (window_) SDL_SetWindowTitle(window_, "vorx (the link led nowhere: from the start)");
}

Rect WindowHost::area_in_window() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return picture_area(w, h);
}

// Puts the machine's picture in the window when it is new; true when the window changed.
bool WindowHost::present(machine::Machine& machine) {
    uint64_t serial = machine::picture_serial(machine);
    picture_held_ = false;
    if (!redraw_ && serial == shown_serial_) return false;  // nothing new: leave the window as it is
    if (redraw_) {
        // The display's refresh: where it is slower than the machine's frames, pictures at its rate.
        SDL_DisplayMode mode{};
        const int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        display_period_ = hz < 70 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz))
                                  : Clock::duration::zero();
    }
    if (!redraw_ && !picture_slot(picture_rate_, display_period_, Clock::now())) {
        picture_held_ = true;  // shown at the next frame
        return false;
    }
    const machine::Picture& picture = machine::picture(machine);
    if (picture.width <= 0 || picture.height <= 0) return false;
    bool drawn = renderer_ ? present_with_renderer(picture) : present_on_surface(picture);
    shown_serial_ = serial;
    redraw_ = false;
    return drawn;
}

// The window's own pixels (drawn by the CPU): the picture scaled into them, and only the rows that
// changed sent to the display.
bool WindowHost::present_on_surface(const machine::Picture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    const bool everything =
        redraw_ || surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_;
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    const Rect a = picture_area(surface->w, surface->h);
    if (a.w <= 0 || a.h <= 0) return false;
    if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));

    std::vector<RowSpan> spans;
    PixelFormat32 format;
    if (pixel_format32(surface->format, format)) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        uint8_t* origin =
            static_cast<uint8_t*>(surface->pixels) + size_t(a.y) * size_t(surface->pitch) + size_t(a.x) * 4;
        spans = draw_scaled(scaled_, picture, a.w, a.h, format, origin, surface->pitch, everything);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Pixels of another kind: drawn in 32 bits first, then converted by SDL.
        if (!staging_ || staging_->w != a.w || staging_->h != a.h) {
            staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, a.w, a.h, 32, SDL_PIXELFORMAT_RGB888));
            if (!staging_) return false;
        }
        spans = draw_scaled(scaled_, picture, a.w, a.h, PixelFormat32{}, static_cast<uint8_t*>(staging_->pixels),
                            staging_->pitch, everything);
        for (const RowSpan& r : spans) {
            SDL_Rect from{0, r.first, a.w, r.end - r.first}, to{a.x, a.y + r.first, a.w, r.end - r.first};
            SDL_BlitSurface(staging_.get(), &from, surface, &to);
        }
    }
    if (everything) {
        SDL_UpdateWindowSurface(window_);
        return true;
    }
    if (spans.empty()) return false;
    std::vector<SDL_Rect> rects;
    for (const RowSpan& r : spans) rects.push_back({a.x, a.y + r.first, a.w, r.end - r.first});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    return true;
}

// A renderer on a graphics processor: the picture in a texture of its own size (only the rows that
// changed converted), scaled up by whole factors with nearest neighbour into a second texture, and
// that drawn to the area with linear filtering.
bool WindowHost::present_with_renderer(const machine::Picture& picture) {
    const int w = picture.width, h = picture.height;
    if (!texture_ || texture_width_ != w || texture_height_ != h) {
        if (texture_) SDL_DestroyTexture(texture_);
        // 32-bit pixels: the format renderers and displays take without converting on the way.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        texture_width_ = w;
        texture_height_ = h;
        texture_rows_ = ShownRows{};
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    take_changed_rows(texture_rows_, picture, changed_);
    if (changed_.count == 0 && !redraw_) return false;
    if (changed_.count > 0) {
        // A streaming texture's locked pixels are to be written, not read: every row of the span.
        SDL_Rect rows{0, changed_.first, w, changed_.end - changed_.first};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) return false;
        uint32_t colours[256];
        size_t table_of = SIZE_MAX;
        for (int y = changed_.first; y < changed_.end; ++y) {
            const size_t p = palette_of_row(picture, y);
            if (p != table_of) {
                for (int i = 0; i < 256; ++i) {
                    const uint8_t* c = &picture.palettes[p].rgb[size_t(i) * 3];
                    colours[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
                }
                table_of = p;
            }
            uint32_t* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y - changed_.first) * size_t(pitch));
            const uint8_t* in = &picture.pixels[size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x) row[x] = colours[in[x]];
        }
        SDL_UnlockTexture(texture_);
    }

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const Rect a = picture_area(ow, oh);
    // The smallest whole factors that make the picture at least as large as the area.
    const int kx = a.w > w ? (a.w + w - 1) / w : 1, ky = a.h > h ? (a.h + h - 1) / h : 1;
    SDL_Texture* shown = texture_;
    if (SDL_RenderTargetSupported(renderer_)) {
        if (!scaled_texture_ || scaled_width_ != kx * w || scaled_height_ != ky * h) {
            if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
            scaled_texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, kx * w, ky * h);
            scaled_width_ = kx * w;
            scaled_height_ = ky * h;
            if (scaled_texture_) SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
        }
        if (scaled_texture_ && SDL_SetRenderTarget(renderer_, scaled_texture_) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            shown = scaled_texture_;
        }
    }
    if (shown == texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);  // no column lost
    SDL_Rect dest{a.x, a.y, a.w, a.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &dest);
    SDL_RenderPresent(renderer_);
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
