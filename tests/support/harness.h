// The one way tests, benchmarks and fuzz targets run code on a machine: a program (program_main,
// or a lambda of program code) on a fresh machine, with a script's steps carried out at frame
// boundaries by the headless host's own script runner, and everything the host sees recorded.
//
//   harness::Run run;                              // run.options: the machine's (MachineOptions)
//   run.options.directory = magazine.path().string();
//   run.steps = harness::steps("idle\npress n\nidle\nshot contents");    // the script language,
//   harness::press_when_idle(run.steps, harness::esc);                    // or built in code
//   run.keep_trace = true;                         // the trace, in memory (keep_sound: the sound)
//   run.on_frame = [](machine::Machine& m, uint64_t frame) { ... };      // at every boundary
//   int code = run.start(&vorx::program_main);     // or run.start([] { ...program code... })
//   run.output, run.frames, run.shots["contents"], run.trace_lines(), run.sound, run.end_picture,
//   run.texts["name"] (what `text name` and `link name` wrote)
//
// Steps are host::Step, read by host::parse_script and carried out by host::ScriptRunner exactly
// as `vorx --headless --script` does, so `idle` means what it means in a script: the program has
// waited for input at two frame boundaries in a row. A shot keeps the picture in run.shots under
// its name instead of writing a file (and run.shot_marks notes how long the trace was then), and
// `text` and `link` keep theirs in run.texts (the magazine's font read from options' folder); after
// the last step the runner waits for idle and closes the machine with 130, as at a script's end;
// `idle` not reached within idle_limit frames closes it with 125.
//
// With no steps there is no script and nothing is done at the boundaries: the program ends by
// itself, or on_frame closes it (machine::request_close). on_frame runs at every boundary, before
// the script's steps. run.machine() is the machine, before start() (to prepare it) and after it
// (to look at it). As the headless host, write_pictures writes shots and records as PNG files
// and only_pictured_frames has scan lines made only for the frames the script may picture; as a
// window host, every_picture asks for the picture of every frame.
//
// The tests' one temporary folder, harness::TempDir, is in support/temp_dir.h.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/reader_exit_codes.h"
#include "host/headless/script.h"
#include "host/headless/script_runner.h"
#include "host/shared/screen_text.h"
#include "machine/host_interface.h"
#include "support/temp_dir.h"

namespace harness {

// The steps of a script's text; a line that cannot be read throws, naming it.
inline std::vector<host::Step> steps(std::string_view text) {
    host::ParsedScript parsed = host::parse_script(text);
    if (parsed.error)
        throw std::invalid_argument("script line " + std::to_string(parsed.error->line) + ": " + parsed.error->message);
    return parsed.steps;
}

// Steps built in code, as the script's commands make them.
using Step = host::Step;
inline Step step(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}
inline Step key_down(machine::KeyCode key) {
    Step s = step(Step::Kind::key_down);
    s.key = key;
    return s;
}
inline Step key_up(machine::KeyCode key) {
    Step s = step(Step::Kind::key_up);
    s.key = key;
    return s;
}
inline Step wait(uint64_t frames) {
    Step s = step(Step::Kind::wait);
    s.frames = frames;
    return s;
}
inline Step idle() { return step(Step::Kind::idle); }
inline Step mouse(int x, int scan_line) {
    Step s = step(Step::Kind::mouse_move);
    s.x = x;
    s.y = scan_line;
    return s;
}
inline Step button(int which, bool down) {
    Step s = step(Step::Kind::button);
    s.button = which;
    s.down = down;
    return s;
}
// The picture shown now, kept in run.shots[name].
inline Step shot(const std::string& name) {
    Step s = step(Step::Kind::shot);
    s.path = name;
    return s;
}
// `press`: down, a frame, up.
inline void press(std::vector<Step>& steps, machine::KeyCode key) {
    steps.push_back(key_down(key));
    steps.push_back(wait(1));
    steps.push_back(key_up(key));
}
// `idle`, a press, a frame, `idle` again.
inline void press_when_idle(std::vector<Step>& steps, machine::KeyCode key) {
    steps.push_back(idle());
    press(steps, key);
    steps.push_back(wait(1));
    steps.push_back(idle());
}
// `click`: the button held two frames.
inline void click(std::vector<Step>& steps, int which) {
    steps.push_back(button(which, true));
    steps.push_back(wait(2));
    steps.push_back(button(which, false));
}

// Keys as the keyboard sends them (the script's names).
constexpr machine::KeyCode esc{0x01, false};
constexpr machine::KeyCode enter{0x1C, false};
constexpr machine::KeyCode key_n{0x31, false};
constexpr machine::KeyCode key_a{0x1E, false};
constexpr machine::KeyCode up{0x48, true};
constexpr machine::KeyCode down{0x50, true};
constexpr machine::KeyCode left{0x4B, true};
constexpr machine::KeyCode right{0x4D, true};
constexpr machine::KeyCode kp8{0x48, false};
constexpr machine::KeyCode kp2{0x50, false};
constexpr machine::KeyCode kp4{0x4B, false};
constexpr machine::KeyCode kp6{0x4D, false};

// A pixel of a picture.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline Rgb pixel(const machine::Picture& p, int x, int y) {
    const std::array<uint8_t, 3> q = machine::picture_colour(p, x, y);
    return Rgb{q[0], q[1], q[2]};
}

class Run : public machine::Host {
public:
    Run() = default;
    explicit Run(machine::MachineOptions machine_options) : options(std::move(machine_options)) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() override {
        machine_.reset();
        if (own_trace_) {
            fclose(options.trace);
            free(trace_buffer_);
        }
    }

    // Set before start().
    machine::MachineOptions options;
    std::vector<host::Step> steps;
    uint64_t idle_limit = host::idle_frame_limit;
    bool keep_trace = false;  // the trace in memory (options.trace is then the harness's)
    bool keep_sound = false;  // the sound, taken at every boundary and at the end
    // As the headless host: shots and records written as PNG files under their names.
    bool write_pictures = false;
    // The picture asked for at every boundary, as a window host presenting every frame does.
    bool every_picture = false;
    // As the headless reader: scan lines made only for the frames the script may picture
    // (host::ScriptRunner::picture_only_for_steps).
    bool only_pictured_frames = false;
    std::function<void(machine::Machine&, uint64_t frame)> on_frame;

    // The machine, made with options at the first call (before start() too, to prepare it); it
    // stays after start() for the test to look at.
    machine::Machine& machine() {
        if (!machine_) {
            if (keep_trace) {
                options.trace = open_memstream(&trace_buffer_, &trace_size_);
                own_trace_ = true;
            }
            machine_ = machine::create_machine(options, *this);
        }
        return *machine_;
    }

    // Runs the program to its end; its exit code (also in exit_code).
    int start(std::function<void()> program) {
        machine::Machine& m = machine();
        if (!steps.empty()) {
            runner_.emplace(steps, idle_limit);
            if (only_pictured_frames) runner_->picture_only_for_steps();
            if (!write_pictures) {
                runner_->send_pictures_to(
                    [this](const std::string& name, const machine::Picture& picture, std::string&) {
                        shots[name] = picture;
                        shot_marks[name] = trace_mark();
                        return true;
                    });
                runner_->send_texts_to([this](const std::string& name, const std::string& text, std::string&) {
                    texts[name] = text;
                    return true;
                });
            }
            if (auto font = host::magazine_font(options.directory, options.packed.get())) glyphs_.emplace(*font);
            runner_->read_text_with(glyphs_ ? &*glyphs_ : nullptr);
        }
        body() = std::move(program);
        exit_code = machine::run(m, &trampoline);
        // As the reader: pictures still being written that fail end the run with 125.
        if (runner_ && !runner_->finish_writes()) exit_code = vorx::reader_exit::script_failed;
        body() = nullptr;
        end_picture = machine::picture(m);  // the machine stays, for the test to look at
        if (keep_sound) take_sound(m);
        if (own_trace_) {
            size_t size = trace_mark();  // flushes: the buffer's address and size are then current
            trace.assign(trace_buffer_, size);
        }
        return exit_code;
    }

    // What the run leaves.
    int exit_code = -1;
    std::string output;   // what the program wrote to DOS standard output
    uint64_t frames = 0;  // frame boundaries seen
    std::map<std::string, machine::Picture> shots;
    std::map<std::string, std::string> texts;  // of `text` and `link`
    std::map<std::string, size_t> shot_marks;  // trace length at each shot
    machine::Picture end_picture;              // the last picture, after the program's end
    std::string trace;                         // with keep_trace
    std::vector<int16_t> sound;                // with keep_sound: interleaved stereo at audio_rate_hz
    // Script steps not carried out (the program ended or the machine closed first).
    size_t steps_left() const { return runner_ ? steps.size() - std::min(steps.size(), runner_->steps_done()) : 0; }

    // The trace's length so far (inside the program or at a boundary), to cut it afterwards.
    size_t trace_mark() {
        if (!own_trace_) return 0;
        fflush(options.trace);
        return trace_size_;
    }
    // During the run: the trace written so far.
    std::string_view trace_so_far() {
        size_t size = trace_mark();
        return std::string_view(trace_buffer_, size);
    }
    // After the run: the trace's lines between two marks (to the end by default).
    std::vector<std::string> trace_lines(size_t from = 0, size_t to = std::string::npos) const {
        std::vector<std::string> lines;
        std::istringstream in(trace.substr(from, to == std::string::npos ? to : to - from));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void frame(machine::Machine& m) override {
        ++frames;
        if (keep_sound) take_sound(m);
        if (every_picture) machine::picture(m);
        if (on_frame) on_frame(m, frames);
        if (runner_) runner_->frame(m);
    }
    void console(const uint8_t* bytes, size_t count) override {
        output.append(reinterpret_cast<const char*>(bytes), count);
    }

private:
    void take_sound(machine::Machine& m) {
        machine::take_audio(m, chunk_);
        sound.insert(sound.end(), chunk_.begin(), chunk_.end());
    }
    static std::function<void()>& body() {
        static std::function<void()> b;
        return b;
    }
    static void trampoline() { body()(); }

    machine::MachinePtr machine_;
    std::optional<host::ScriptRunner> runner_;
    std::optional<host::GlyphMatcher> glyphs_;
    std::vector<int16_t> chunk_;
    bool own_trace_ = false;  // options.trace is the harness's memory stream
    char* trace_buffer_ = nullptr;
    size_t trace_size_ = 0;
};

}  // namespace harness
