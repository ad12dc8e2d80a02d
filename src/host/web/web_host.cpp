// The web host: the reader in a browser page. The program runs on the machine as in the window,
// on the page's one thread; at every frame the host hands the picture to the page's canvas and
// the sound to its audio worklet, takes the keys and the mouse the page collected, and yields to
// the browser until the frame is due (emscripten's ASYNCIFY: the wait is an awaited promise of
// the page, so the program's call stack sleeps where it stands). The page (web/page/reader.js)
// fetches the magazine's files into the emscripten file system at /magazine, keeps vorx.cfg in
// the browser's storage, and shows the console's text. Whenever the screen comes to rest the host
// gives the page the text it shows and the link to it (host/shared/screen_text.h, link.h); a page
// opened with ?at=LINK has the host replay the link's input before the first picture.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/held_input.h"
#include "host/shared/input_log.h"
#include "host/shared/link.h"
#include "host/shared/link_replay.h"
#include "host/shared/pacing.h"
#include "host/shared/picture_layout.h"
#include "host/shared/picture_rows.h"
#include "host/shared/scaled_picture.h"
#include "host/shared/screen_text.h"
#include "host/web/web_keys.h"
#include "kit/formats/cp852.h"
#include "machine/host_interface.h"
#include "program/shell/shell.h"

// The page's side, in web/page/reader.js (Module.vorxPage). The bodies are JavaScript, which
// clang-format would take for C++.
// clang-format off
// The rows first..end-1 of the picture's colour indices (from `rows`, `width` bytes a row); with
// the palettes (768 bytes each, the row each begins at) when they changed, else palettes null.
EM_JS(void, page_show_picture, (const uint8_t* rows, int width, int height, int first, int end,
                                const uint8_t* palettes, const int32_t* first_rows, int palette_count), {
    Module.vorxPage.showPicture(HEAPU8.subarray(rows, rows + (end - first) * width), width, height, first, end,
                                palettes ? HEAPU8.subarray(palettes, palettes + palette_count * 768) : null,
                                palettes ? HEAP32.subarray(first_rows >> 2, (first_rows >> 2) + palette_count) : null);
});
EM_JS(void, page_sound, (const int16_t* samples, int count),
      { Module.vorxPage.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });
EM_JS(void, page_console, (const char* text, int length), { Module.vorxPage.console(UTF8ToString(text, length)); });
EM_JS(void, page_frame, (double frame, int waiting), { Module.vorxPage.frame(frame, waiting !== 0); });
EM_JS(void, page_ended, (int exit_code), { Module.vorxPage.ended(exit_code); });
// The next input event the page collected: its kind (0 when there is none), four numbers in
// `values`, and for keys the KeyboardEvent.code in `code`.
EM_JS(int, page_next_event, (int* values, char* code, int code_size), {
    const e = Module.vorxPage.nextEvent();
    if (!e) return 0;
    for (let i = 0; i < 4; ++i) HEAP32[(values >> 2) + i] = (e.values && e.values[i]) | 0;
    stringToUTF8(e.code || "", code, code_size);
    return e.kind;
});
// The canvas's size in device pixels when the page wants the picture scaled here (it has no
// graphics processor to do it): width and height in `size`; else 0.
EM_JS(int, page_scaled_area, (int* size), {
    const a = Module.vorxPage.scaledArea();
    if (!a) return 0;
    HEAP32[size >> 2] = a[0];
    HEAP32[(size >> 2) + 1] = a[1];
    return 1;
});
// The picture scaled to the canvas: RGBA, `width` pixels a row; rows first..end-1 changed.
EM_JS(void, page_show_scaled, (const uint8_t* rgba, int width, int height, int first, int end), {
    Module.vorxPage.showScaled(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first, end);
});
// Resolves after `ms` milliseconds, or at the first input event when wake_on_input.
EM_ASYNC_JS(void, page_wait, (double ms, int wake_on_input), { await Module.vorxPage.wait(ms, wake_on_input !== 0); });
// Resolves when the page has put a magazine's files in /magazine.
EM_ASYNC_JS(void, page_wait_for_magazine, (), { await Module.vorxPage.waitForMagazine(); });
// The link the page was opened with (?at=...), once, for the first magazine: its length in UTF-8
// bytes, then the text itself.
EM_JS(int, page_link_asked_length, (), { return lengthBytesUTF8(Module.vorxPage.linkAsked() || ""); });
EM_JS(void, page_link_asked, (char* text, int size), {
    stringToUTF8(Module.vorxPage.linkAsked() || "", text, size);
    Module.vorxPage.linkTaken();
});
// The text the screen shows now and the link to it, when they change.
EM_JS(void, page_screen, (const char* text, int text_length, const char* link, int link_length),
      { Module.vorxPage.screen(UTF8ToString(text, text_length), UTF8ToString(link, link_length)); });
// Where the replay of the link stands ("replaying", "reached", "missed") and, when it missed, why.
EM_JS(void, page_link_state, (const char* state, const char* why),
      { Module.vorxPage.linkState(UTF8ToString(state), UTF8ToString(why)); });
// clang-format on

namespace host {

namespace {

// The kinds of page_next_event, as reader.js numbers them.
enum EventKind {
    no_event = 0,
    key_down = 1,      // code
    key_up = 2,        // code
    pointer_move = 3,  // x, y over the canvas, its width and height (sixteenths of a CSS pixel)
    button = 4,        // button (0 left, 1 right), down
    close = 5,         // another magazine is asked for: the run ends as a window closed
    focus_lost = 6,    // the page lost the keyboard: what is held goes up
};

constexpr int exit_host_closed = 130;
constexpr int exit_fresh_start = 254;  // a missed replay's machine, closed unseen
constexpr const char* magazine_directory = "/magazine";

}  // namespace

class WebHost : public machine::Host {
public:
    explicit WebHost(const GlyphMatcher* glyphs) : glyphs_(glyphs) { held_.send_through(&log_); }
    void frame(machine::Machine& machine) override;
    void console(const uint8_t* bytes, size_t count) override;
    // Shows the picture when it is new; true when it did.
    bool present(machine::Machine& machine);
    // The run opens at the screen the link leads to.
    void open_at(const Link& link) { replay_.emplace(link); }
    bool link_missed() const { return replay_ && replay_->missed(); }
    // The text and the link of the screen as the program left it.
    void tell_screen(machine::Machine& machine);

private:
    bool take_input(machine::Machine& machine);
    void send_sound();
    void pace(machine::Machine& machine, bool quiet);
    bool replaying(machine::Machine& machine);
    void tell_screen_at_rest(machine::Machine& machine);

    const GlyphMatcher* glyphs_;
    InputLog log_;
    std::optional<LinkReplay> replay_;
    double replay_yield_ms_ = 0;  // when the replay last let the browser run
    std::string replay_console_;
    uint64_t told_serial_ = 0, told_log_serial_ = 0;
    bool told_any_ = false;
    std::string told_text_, told_link_;
    HeldInput held_;
    bool closing_ = false;
    uint64_t shown_serial_ = 0;
    bool shown_any_ = false;
    ShownRows shown_;  // the picture as the page holds it
    ChangedRows changed_;
    std::vector<uint8_t> palettes_;
    std::vector<int32_t> first_rows_;
    // Where the page has the picture scaled here: the canvas's pixels, and what they show.
    ScaledPicture scaled_;
    std::vector<uint8_t> scaled_pixels_;
    std::vector<int16_t> sound_, pending_sound_;
    uint64_t skip_sound_ = 0;  // samples to leave out: sent already for a lead the pacing dropped
    Pacer pacer_;
};

namespace {

double ms(PaceClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

void WebHost::console(const uint8_t* bytes, size_t count) {
    if (replay_ && replay_->running()) {
        replay_console_.append(reinterpret_cast<const char*>(bytes), count);  // shown if it arrives
        return;
    }
    if (link_missed()) return;  // the missed replay's machine is closing unseen
    std::string text = kit::cp852_to_utf8(std::string(reinterpret_cast<const char*>(bytes), count));
    page_console(text.data(), int(text.size()));
}

// First at every boundary: true while a link is replayed. The replay runs at full speed, showing
// nothing and making no sound, and lets the browser run its events every 50 ms.
bool WebHost::replaying(machine::Machine& machine) {
    log_.frame(machine);
    if (!replay_ || !replay_->running()) return false;
    replay_->frame(machine, log_);
    machine::take_audio(machine, sound_);
    if (replay_->missed()) {
        replay_console_.clear();
        page_link_state("missed", replay_->why().c_str());
        machine::request_close(machine, exit_fresh_start);
        return true;
    }
    if (replay_->reached()) {
        page_link_state("reached", "");
        std::string held = std::move(replay_console_);
        replay_console_.clear();
        console(reinterpret_cast<const uint8_t*>(held.data()), held.size());
        return false;  // this frame is shown
    }
    const double now = emscripten_get_now();
    if (now - replay_yield_ms_ > 50) {
        replay_yield_ms_ = now;
        page_wait(0, 0);
    }
    return true;
}

// The screen's text and link go to the page when it has come to rest and something changed.
void WebHost::tell_screen_at_rest(machine::Machine& machine) {
    if (!log_.at_rest()) return;
    const uint64_t serial = machine::picture_serial(machine);
    if (told_any_ && serial == told_serial_ && log_.serial() == told_log_serial_) return;
    told_serial_ = serial;
    told_log_serial_ = log_.serial();
    tell_screen(machine);
}

void WebHost::tell_screen(machine::Machine& machine) {
    std::string text = text_of_lines(screen_lines(machine, glyphs_));
    std::string link = link_query(log_.link(machine));
    if (told_any_ && text == told_text_ && link == told_link_) return;
    told_any_ = true;
    told_text_ = std::move(text);
    told_link_ = std::move(link);
    page_screen(told_text_.data(), int(told_text_.size()), told_link_.data(), int(told_link_.size()));
}

void WebHost::frame(machine::Machine& machine) {
    if (replaying(machine)) return;
    if (closing_ || machine::program_ended(machine)) return;
    machine::take_audio(machine, sound_);
    pending_sound_.insert(pending_sound_.end(), sound_.begin(), sound_.end());
    if (skip_sound_) {
        const size_t n = size_t(std::min<uint64_t>(skip_sound_, pending_sound_.size()));
        pending_sound_.erase(pending_sound_.begin(), pending_sound_.begin() + ptrdiff_t(n));
        skip_sound_ -= n;
    }

    bool input = held_.new_frame(machine);
    input = take_input(machine) || input;
    if (closing_) return;
    if (input) {
        // The answer at once: the lead run ahead while quiet drops, and its sound with it.
        const PaceClock::duration dropped = host::take_input(pacer_, machine::virtual_dots(machine), PaceClock::now());
        skip_sound_ += uint64_t(std::chrono::duration<double>(dropped).count() * machine::audio_rate_hz) * 2;
    }

    // A new picture made while the machine ran ahead waits for its frame's time (picture_due).
    bool new_picture = !shown_any_ || machine::picture_serial(machine) != shown_serial_;
    if (new_picture) {
        PaceClock::time_point now = PaceClock::now();
        PaceClock::time_point shown_at = picture_due(pacer_, machine::virtual_dots(machine), now);
        if (shown_at > now) {
            send_sound();
            page_wait(ms(shown_at - now), 0);
        }
    }
    bool presented = present(machine);
    bool waiting = machine::waiting_for_input(machine);
    tell_screen_at_rest(machine);
    page_frame(double(machine::frame_number(machine)), waiting);
    pace(machine, !input && !presented && waiting && !held_.anything_held());
}

// The page's events since the last frame; true when there was any.
bool WebHost::take_input(machine::Machine& machine) {
    bool any = false;
    int v[4];
    char code[64];
    for (int kind; (kind = page_next_event(v, code, sizeof code)) != no_event;) {
        any = true;
        switch (kind) {
        case key_down:
            if (auto key = pc_key_for_code(code)) held_.key_down(machine, *key);
            break;
        case key_up:
            if (auto key = pc_key_for_code(code)) held_.key_up(machine, *key);
            break;
        case pointer_move: {
            MousePoint p = mouse_point(Rect{0, 0, v[2], v[3]}, v[0], v[1]);
            log_.mouse_move(machine, p.x, p.scan_line);
            break;
        }
        case button:
            held_.button(machine, v[0], v[1] != 0);
            break;
        case focus_lost:
            held_.release_all(machine);
            break;
        case close:
            machine::request_close(machine, exit_host_closed);
            closing_ = true;
            return true;
        default:
            break;
        }
    }
    return any;
}

// Hands the page the rows of a new picture that differ from the one it holds, as colour indices
// (with a graphics processor the page's WebGL looks their colours up and scales them), and the
// palettes when they changed; where the page has no graphics processor, also the picture scaled
// to its canvas here, only the rows that changed. True when anything changed.
bool WebHost::present(machine::Machine& machine) {
    uint64_t serial = machine::picture_serial(machine);
    int area[2] = {0, 0};
    const bool scaled_here = page_scaled_area(area) != 0;
    const bool area_changed = scaled_here && (area[0] != scaled_.width || area[1] != scaled_.height);
    if (shown_any_ && serial == shown_serial_ && !area_changed) return false;
    const machine::Picture& picture = machine::picture(machine);
    if (picture.width <= 0 || picture.height <= 0) return false;
    shown_serial_ = serial;
    shown_any_ = true;
    take_changed_rows(shown_, picture, changed_);
    bool changed = changed_.count > 0;
    if (changed_.count > 0 || changed_.colours) {
        if (changed_.colours) {
            palettes_.clear();
            first_rows_.clear();
            for (const machine::Picture::Palette& p : picture.palettes) {
                palettes_.insert(palettes_.end(), p.rgb.begin(), p.rgb.end());
                first_rows_.push_back(p.first_row);
            }
        }
        const int first = changed_.count ? changed_.first : 0, end = changed_.count ? changed_.end : 0;
        page_show_picture(&shown_.pixels[size_t(first) * size_t(picture.width)], picture.width, picture.height, first,
                          end, changed_.colours ? palettes_.data() : nullptr, first_rows_.data(),
                          int(picture.palettes.size()));
    }
    if (scaled_here && area[0] > 0 && area[1] > 0) {
        // RGBA in memory: red the lowest byte of a little-endian word.
        const PixelFormat32 rgba{0, 8, 16, 0xFF000000u};
        scaled_pixels_.resize(size_t(area[0]) * size_t(area[1]) * 4);
        std::vector<RowSpan> spans =
            draw_scaled(scaled_, picture, area[0], area[1], rgba, scaled_pixels_.data(), area[0] * 4, area_changed);
        if (!spans.empty()) {
            page_show_scaled(scaled_pixels_.data(), area[0], area[1], spans.front().first, spans.back().end);
            changed = true;
        }
    }
    return changed;
}

void WebHost::send_sound() {
    if (!pending_sound_.empty()) page_sound(pending_sound_.data(), int(pending_sound_.size()));
    pending_sound_.clear();
}

// As the window host paces (host/shared/pacing.h), and yielding to the browser at least once a
// frame that is not run on ahead: a late frame, and the first, yield for no time at all.
void WebHost::pace(machine::Machine& machine, bool quiet) {
    PaceClock::time_point now = PaceClock::now();
    PaceWait step = pace_frame(pacer_, machine::virtual_dots(machine), quiet, now);
    if (step.wait == PaceStep::run_on) return;  // the sound goes with the next wait
    send_sound();
    page_wait(step.until > now ? ms(step.until - now) : 0, step.wait == PaceStep::until_event);
}

}  // namespace host

int main() {
    // Emscripten's C library starts with a file-creation mask of 0777, which would leave the files
    // DOS creates (vorx.cfg) with no permissions at all; a process started from a shell has 022.
    ::umask(022);
    machine::MachineOptions options;
    options.directory = host::magazine_directory;
    for (;;) {
        page_wait_for_magazine();
        // The magazine's font, for the text of its pages.
        std::optional<host::GlyphMatcher> glyphs;
        if (auto font = host::magazine_font(options.directory, nullptr)) glyphs.emplace(*font);
        std::optional<host::Link> link;
        if (int length = page_link_asked_length(); length > 0) {
            std::string text(size_t(length) + 1, '\0');
            page_link_asked(text.data(), length + 1);
            text.resize(size_t(length));
            std::string why;
            link = host::decode_link(text, why);
            if (!link) page_link_state("missed", why.c_str());
        }
        int exit_code = 0;
        for (bool fresh = !link;; fresh = true) {
            host::WebHost host(glyphs ? &*glyphs : nullptr);
            if (!fresh) {
                host.open_at(*link);
                page_link_state("replaying", "");
            }
            machine::MachinePtr m = machine::create_machine(options, host);
            exit_code = machine::run(*m, &vorx::program_main);
            if (host.link_missed()) continue;  // the magazine from its start
            host.present(*m);                  // the screen as the program left it
            host.tell_screen(*m);
            break;
        }
        page_ended(exit_code);
    }
}
