// The web host: the reader in a browser page. The program runs on the machine as in the window,
// in the page's worker (or on the page's thread where the browser has no worker for it); at every
// frame the host hands the picture to the canvas and the sound to the page's audio worklet, takes
// the keys and the mouse the page collected, and yields to the browser until the frame is due
// (emscripten's ASYNCIFY: the wait is an awaited promise, so the program's call stack sleeps
// where it stands). Its side of the page (web/page/machine.js) fetches the magazine's files into
// the emscripten file system at /magazine, keeps vorx.cfg in the browser's storage, and passes the
// console's text on. Whenever the screen comes to rest the host gives the page the text it shows
// and the link to it (host/shared/screen_text.h, link.h); a page opened with ?at=LINK has the host
// replay the link's input before the first picture.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/reader_exit_codes.h"
#include "host/shared/held_input.h"
#include "host/shared/link.h"
#include "host/shared/pacing.h"
#include "host/shared/picture_layout.h"
#include "host/shared/picture_rows.h"
#include "host/shared/reader_host.h"
#include "host/shared/scaled_picture.h"
#include "host/shared/shown_screen.h"
#include "host/web/web_keys.h"
#include "machine/host_interface.h"
#include "program/shell/shell.h"

// The page's side, in web/page/machine.js (Module.vorxPage). The bodies are JavaScript, which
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
// The picture scaled to the canvas: RGBA, `width` pixels a row; what changed lies in rows
// first..end-1, columns left..right-1. The page puts it on the canvas at its next display frame
// from this memory itself, which stays as it is until the page has (page_scaled_waiting).
EM_JS(void, page_show_scaled, (const uint8_t* rgba, int width, int height, int first, int end, int left, int right), {
    Module.vorxPage.showScaled(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first, end, left, right);
});
// Whether the page has yet to put the last picture scaled here.
EM_JS(int, page_scaled_waiting, (), { return Module.vorxPage.scaledWaiting() ? 1 : 0; });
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
// The text the screen shows now and the link to it, when they change; with the number of the
// text's lines on the left page, the kind of screen and the language of its text; and where it
// stands in the magazine when it is a screen of the magazine at rest (place 1: the contents or an
// article's title, its left page from 1, the words for it), else place 0.
EM_JS(void, page_screen, (const char* text, int text_length, const char* link, int link_length, int left_lines,
                          const char* kind, const char* language, int place, int contents, const char* title,
                          int page, const char* words),
      {
          Module.vorxPage.screen(UTF8ToString(text, text_length), UTF8ToString(link, link_length),
                                 place ? { contents: contents !== 0, title: UTF8ToString(title), page: page,
                                           words: UTF8ToString(words) } : null,
                                 { left: left_lines, kind: UTF8ToString(kind), language: UTF8ToString(language) });
      });
// Whether the page is hidden: the machine then stands still, its virtual time with it.
EM_JS(int, page_paused, (), { return Module.vorxPage.paused() ? 1 : 0; });
// Where the replay of the link stands ("replaying", "reached", "missed") and, when it missed, why.
EM_JS(void, page_link_state, (const char* state, const char* why),
      { Module.vorxPage.linkState(UTF8ToString(state), UTF8ToString(why)); });
// clang-format on

namespace host {

namespace {

// The kinds of page_next_event, as the page numbers them (web/page/machine_client.js).
enum EventKind {
    no_event = 0,
    key_down = 1,      // code
    key_up = 2,        // code
    pointer_move = 3,  // x, y over the canvas, its width and height (sixteenths of a CSS pixel)
    button = 4,        // button (0 left, 1 right), down
    close = 5,         // another magazine is asked for: the run ends as a window closed
    focus_lost = 6,    // the page lost the keyboard: what is held goes up
    motion = 7,        // reduced (1) or full (0): pictures only while the program waits, or all
};

const char* kind_name(ShownScreen s) {
    switch (s) {
    case ShownScreen::setup_dialog:
        return "dialog";
    case ShownScreen::contents:
        return "contents";
    case ShownScreen::article:
        return "article";
    default:
        return "other";
    }
}

constexpr const char* magazine_directory = "/magazine";

void show_on_page(const char* text, size_t length) { page_console(text, int(length)); }

}  // namespace

// The reader host (host/shared/reader_host.h) whose console is the page's.
class WebHost : public ReaderHost {
public:
    explicit WebHost(const GlyphMatcher* glyphs) : ReaderHost(ConsoleOutput(&show_on_page)) {
        read_text_with(glyphs);
        run_.held.send_through(&input_log());
    }
    void frame(machine::Machine& machine) override;
    // The picture and the screen's text and link as the program left them.
    void finish(machine::Machine& machine) override;
    void begin_run() override;

private:
    // Shows the picture when it is new; true when it did (or it waits for the page: not `now`).
    bool present(machine::Machine& machine, bool now = false);
    // The text and the link of the screen, when they changed.
    void tell_screen(machine::Machine& machine);
    bool take_input(machine::Machine& machine);
    void events_while_replaying(machine::Machine& machine);
    void send_sound();
    void pace(machine::Machine& machine, bool quiet);
    void link_replay_over() override;
    void tell_screen_at_rest(machine::Machine& machine);

    // What the host keeps of one machine's run; a fresh start begins it anew.
    struct Run {
        double replay_yield_ms = 0;  // when the replay last let the browser run
        uint64_t told_serial = 0, told_log_serial = 0;
        bool told_any = false;
        std::string told_text, told_link;
        HeldInput held;
        bool closing = false;
        uint64_t shown_serial = 0;
        bool shown_any = false;
        ShownRows shown;  // the picture as the page holds it
        ChangedRows changed;
        std::vector<uint8_t> palettes;
        std::vector<int32_t> first_rows;
        // Where the page has the picture scaled here: the canvas's pixels, and what they show.
        ScaledPicture scaled;
        std::vector<uint8_t> scaled_pixels;
        bool scaled_behind = false;  // a picture not scaled yet: the page had still to put the last
        std::vector<int16_t> pending_sound;
        uint64_t skip_sound = 0;  // samples to leave out: sent already for a lead the pacing dropped
        Pacer pacer;
    };
    Run run_;
    // Reduced motion (the page's): the picture shown only while the program waits for input.
    bool reduced_motion_ = false;
};

namespace {

double ms(PaceClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

void WebHost::begin_run() {
    ReaderHost::begin_run();
    run_ = Run();
    run_.held.send_through(&input_log());
}

void WebHost::link_replay_over() {
    if (link_missed())
        page_link_state("missed", link_miss_reason().c_str());
    else
        page_link_state("reached", "");
}

// The screen's text and link go to the page when it has come to rest and something changed.
void WebHost::tell_screen_at_rest(machine::Machine& machine) {
    InputLog& log = input_log();
    if (!log.at_rest()) return;
    const uint64_t serial = machine::picture_serial(machine);
    if (run_.told_any && serial == run_.told_serial && log.serial() == run_.told_log_serial) return;
    run_.told_serial = serial;
    run_.told_log_serial = log.serial();
    tell_screen(machine);
}

void WebHost::tell_screen(machine::Machine& machine) {
    const std::vector<std::vector<std::string>> pages = screen_text_pages(machine);
    std::vector<std::string> lines;
    for (const std::vector<std::string>& page : pages) lines.insert(lines.end(), page.begin(), page.end());
    std::string text = text_of_lines(lines);
    std::string link = screen_link(machine);
    if (run_.told_any && text == run_.told_text && link == run_.told_link) return;
    run_.told_any = true;
    run_.told_text = std::move(text);
    run_.told_link = std::move(link);
    // The place the reader host keeps is this screen's when its link is the one told.
    const std::optional<KeptPlace>& kept = place();
    const bool here = kept && !run_.told_link.empty() && link_query(kept->link) == run_.told_link;
    const ScreenPlace where = here ? kept->where : ScreenPlace{};
    const std::string words = here ? kept->words : std::string();
    const int left = pages.empty() ? 0 : int(pages.front().size());
    const ShownScreen kind = shown_screen(machine, input_log().in_dialog());
    page_screen(run_.told_text.data(), int(run_.told_text.size()), run_.told_link.data(), int(run_.told_link.size()),
                left, kind_name(kind), text_language().c_str(), here ? 1 : 0, where.contents ? 1 : 0,
                where.title.c_str(), where.page, words.c_str());
}

void WebHost::finish(machine::Machine& machine) {
    present(machine, true);
    tell_screen(machine);
}

// The replay of a link runs at full speed (reader_host.h), letting the browser run its events
// every 50 ms.
void WebHost::frame(machine::Machine& machine) {
    if (replaying(machine)) {
        if (!link_replay_running()) return;
        const double now = emscripten_get_now();
        if (now - run_.replay_yield_ms > 50) {
            run_.replay_yield_ms = now;
            page_wait(0, 0);
            events_while_replaying(machine);
        }
        return;
    }
    // A hidden page: nothing runs until it is shown again, and then the pacing starts afresh
    // (virtual time stood still, the wall clock did not).
    if (page_paused()) {
        send_sound();
        while (page_paused()) page_wait(100, 0);
        run_.pacer = Pacer();
    }
    if (run_.closing || machine::program_ended(machine)) return;
    const std::vector<int16_t>& sound = take_sound(machine);
    run_.pending_sound.insert(run_.pending_sound.end(), sound.begin(), sound.end());
    if (run_.skip_sound) {
        const size_t n = size_t(std::min<uint64_t>(run_.skip_sound, run_.pending_sound.size()));
        run_.pending_sound.erase(run_.pending_sound.begin(), run_.pending_sound.begin() + ptrdiff_t(n));
        run_.skip_sound -= n;
    }

    bool input = run_.held.new_frame(machine);
    input = take_input(machine) || input;
    if (run_.closing) return;
    if (input) {
        // The answer at once: the lead run ahead while quiet drops, and its sound with it.
        const PaceClock::duration dropped =
            host::take_input(run_.pacer, machine::virtual_dots(machine), PaceClock::now());
        run_.skip_sound += uint64_t(std::chrono::duration<double>(dropped).count() * machine::audio_rate_hz) * 2;
    }

    // A new picture made while the machine ran ahead waits for its frame's time (picture_due),
    // or for input, which is answered at once. That wait takes the place of the one that ends
    // the quiet machine's lead: a cursor blinking while the program waits wakes the host no more
    // often than a picture standing still.
    bool new_picture = !run_.shown_any || machine::picture_serial(machine) != run_.shown_serial;
    bool held_to_its_time = false;
    if (new_picture) {
        PaceClock::time_point now = PaceClock::now();
        PaceClock::time_point shown_at = picture_due(run_.pacer, machine::virtual_dots(machine), now);
        if (shown_at > now) {
            send_sound();
            page_wait(ms(shown_at - now), 1);
            held_to_its_time = true;
        }
    }
    bool presented = present(machine);
    bool waiting = machine::waiting_for_input(machine);
    tell_screen_at_rest(machine);
    page_frame(double(machine::frame_number(machine)), waiting);
    pace(machine, !input && (!presented || held_to_its_time) && waiting && !run_.held.anything_held());
}

// While a link is replayed the page's events are dropped but another magazine asked for, which
// ends the run there (nothing of the replay shown, no fresh start).
void WebHost::events_while_replaying(machine::Machine& machine) {
    int v[4];
    char code[64];
    for (int kind; (kind = page_next_event(v, code, sizeof code)) != no_event;) {
        if (kind != close) continue;
        close_while_replaying(machine, vorx::reader_exit::host_closed);
        run_.closing = true;
        return;
    }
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
            if (auto key = pc_key_for_code(code)) run_.held.key_down(machine, *key);
            break;
        case key_up:
            if (auto key = pc_key_for_code(code)) run_.held.key_up(machine, *key);
            break;
        case pointer_move: {
            MousePoint p = mouse_point(Rect{0, 0, v[2], v[3]}, v[0], v[1]);
            input_log().mouse_move(machine, p.x, p.scan_line);
            break;
        }
        case button:
            run_.held.button(machine, v[0], v[1] != 0);
            break;
        case focus_lost:
            run_.held.release_all(machine);
            break;
        case motion:
            reduced_motion_ = v[0] != 0;
            break;
        case close:
            machine::request_close(machine, vorx::reader_exit::host_closed);
            run_.closing = true;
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
// to its canvas here, only the rectangle that changed, and at most once a display frame: while
// the page has still to put the last, a new picture waits for the host's next frame (unless
// `now`). True when anything changed or waits.
bool WebHost::present(machine::Machine& machine, bool now) {
    uint64_t serial = machine::picture_serial(machine);
    int area[2] = {0, 0};
    const bool scaled_here = page_scaled_area(area) != 0;
    const bool area_changed = scaled_here && (area[0] != run_.scaled.width || area[1] != run_.scaled.height);
    const bool new_picture = !run_.shown_any || serial != run_.shown_serial;
    if (!new_picture && !area_changed && !(scaled_here && run_.scaled_behind)) return false;
    // In motion the last resting picture stays (a new size of the canvas is drawn at rest).
    if (reduced_motion_ && run_.shown_any && !machine::waiting_for_input(machine)) return false;
    const machine::Picture& picture = machine::picture(machine);
    if (picture.width <= 0 || picture.height <= 0) return false;
    run_.shown_serial = serial;
    run_.shown_any = true;
    if (new_picture) take_changed_rows(run_.shown, picture, run_.changed);
    bool changed = new_picture && run_.changed.count > 0;
    if (new_picture && (run_.changed.count > 0 || run_.changed.colours)) {
        if (run_.changed.colours) {
            run_.palettes.clear();
            run_.first_rows.clear();
            for (const machine::Picture::Palette& p : picture.palettes) {
                run_.palettes.insert(run_.palettes.end(), p.rgb.begin(), p.rgb.end());
                run_.first_rows.push_back(p.first_row);
            }
        }
        const int first = run_.changed.count ? run_.changed.first : 0, end = run_.changed.count ? run_.changed.end : 0;
        page_show_picture(&run_.shown.pixels[size_t(first) * size_t(picture.width)], picture.width, picture.height,
                          first, end, run_.changed.colours ? run_.palettes.data() : nullptr, run_.first_rows.data(),
                          int(picture.palettes.size()));
    }
    if (scaled_here && area[0] > 0 && area[1] > 0) {
        run_.scaled_behind = !now && !area_changed && page_scaled_waiting();
        if (run_.scaled_behind) return true;
        // RGBA in memory: red the lowest byte of a little-endian word.
        const PixelFormat32 rgba{0, 8, 16, 0xFF000000u};
        run_.scaled_pixels.resize(size_t(area[0]) * size_t(area[1]) * 4);
        std::vector<RowSpan> spans = draw_scaled(run_.scaled, picture, area[0], area[1], rgba,
                                                 run_.scaled_pixels.data(), area[0] * 4, area_changed);
        if (!spans.empty()) {
            page_show_scaled(run_.scaled_pixels.data(), area[0], area[1], spans.front().first, spans.back().end,
                             run_.scaled.left, run_.scaled.right);
            changed = true;
        }
    }
    return changed;
}

void WebHost::send_sound() {
    if (!run_.pending_sound.empty()) page_sound(run_.pending_sound.data(), int(run_.pending_sound.size()));
    run_.pending_sound.clear();
}

// As the window host paces (host/shared/pacing.h), and yielding to the browser at least once a
// frame that is not run on ahead: a late frame, and the first, yield for no time at all.
void WebHost::pace(machine::Machine& machine, bool quiet) {
    PaceClock::time_point now = PaceClock::now();
    PaceWait step = pace_frame(run_.pacer, machine::virtual_dots(machine), quiet, now);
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
        host::WebHost web(glyphs ? &*glyphs : nullptr);
        if (link) {
            web.open_at(*link);
            page_link_state("replaying", "");
        }
        machine::MachinePtr m;
        const int exit_code = host::run_program(web, options, &vorx::program_main, m, nullptr);
        web.finish(*m);
        page_ended(exit_code);
    }
}
