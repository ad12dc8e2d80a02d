// In-process runs of the machine for the input and navigation tests.
//
//   harness::Runner run;                       // options: run.options (mouse, directory, ...)
//   run.host.steps = {harness::idle(), harness::press({0x1E}), ...};
//   int code = run.start([] { ...program code...; });   // or run.start(&vorx::program_main)
//   run.trace_lines()                        // the trace, one string a line
//
// The host carries out its steps at frame boundaries, in order; a step returns false to be
// asked again at the next frame. When the steps are used up the host does nothing more: the
// program body is expected to end by itself (machine::exit_program, or returning from program_main).
// A body that never ends is closed by the host after `frame_limit` frames with exit code 124.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host_interface.h"
#include "machine/machine.h"

namespace harness {

using Step = std::function<bool(machine::Machine&)>;

class ScriptHost : public machine::Host {
public:
    std::vector<Step> steps;
    std::string console_bytes;
    uint64_t frames = 0;
    uint64_t frame_limit = 200000;
    std::function<void(machine::Machine&)> every_frame;  // called at each frame boundary, if set

    void frame(machine::Machine& machine) override {
        ++frames;
        if (every_frame) every_frame(machine);
        while (next < steps.size() && steps[next](machine)) ++next;
        if (frames > frame_limit) machine::request_close(machine, 124);
    }
    void console(const uint8_t* bytes, size_t count) override {
        console_bytes.append(reinterpret_cast<const char*>(bytes), count);
    }
    bool finished() const { return next >= steps.size(); }

private:
    size_t next = 0;
};

// Steps.
inline Step call(std::function<void(machine::Machine&)> action) {
    return [action](machine::Machine& m) {
        action(m);
        return true;
    };
}
inline Step wait(int frames) {
    auto left = std::make_shared<int>(frames);
    return [left](machine::Machine&) { return (*left)-- <= 0; };
}
// Until the program waits for input and nothing else is happening.
inline Step idle() {
    return [](machine::Machine& m) { return machine::waiting_for_input(m); };
}
inline Step key_down(machine::KeyCode key) { return call([key](machine::Machine& m) { machine::key_down(m, key); }); }
inline Step key_up(machine::KeyCode key) { return call([key](machine::Machine& m) { machine::key_up(m, key); }); }
inline Step mouse(int x, int scan_line) {
    return call([x, scan_line](machine::Machine& m) { machine::mouse_move(m, x, scan_line); });
}
inline Step button(int which, bool down) {
    return call([which, down](machine::Machine& m) { machine::mouse_button(m, which, down); });
}
inline Step shot(machine::Picture& into) {
    return call([&into](machine::Machine& m) { into = machine::picture(m); });
}

// Appends the steps of a key press: down, a frame, up.
inline void press(std::vector<Step>& steps, machine::KeyCode key) {
    steps.push_back(key_down(key));
    steps.push_back(wait(1));
    steps.push_back(key_up(key));
}
// A key press made when the program waits for input, followed by the wait for the next idle.
inline void press_when_idle(std::vector<Step>& steps, machine::KeyCode key) {
    steps.push_back(idle());
    press(steps, key);
    steps.push_back(wait(1));
    steps.push_back(idle());
}
inline void click(std::vector<Step>& steps, int which) {
    steps.push_back(button(which, true));
    steps.push_back(wait(2));
    steps.push_back(button(which, false));
}

// Keys as the keyboard sends them.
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

// One run of a program on a fresh machine, with the trace kept in memory.
struct Runner {
    machine::MachineOptions options;
    ScriptHost host;
    bool keep_trace = true;

    Runner() { options.sound = false; }

    int start(std::function<void()> body) {
        current_body() = std::move(body);
        buffer_ = nullptr;
        size_ = 0;
        FILE* trace = keep_trace ? open_memstream(&buffer_, &size_) : nullptr;
        options.trace = trace;
        int code;
        {
            machine::MachinePtr machine = machine::create_machine(options, host);
            code = machine::run(*machine, &trampoline);
            end_picture = machine::picture(*machine);
        }
        if (trace) {
            fclose(trace);
            trace_text.assign(buffer_, size_);
            free(buffer_);
            buffer_ = nullptr;
            size_ = 0;
        }
        options.trace = nullptr;
        return code;
    }

    std::vector<std::string> trace_lines() const { return lines_between(0); }

    // Inside the body: the trace's length so far, to cut the trace into stretches afterwards.
    size_t mark() {
        if (!options.trace) return 0;
        fflush(options.trace);
        return size_t(ftell(options.trace));
    }
    // After the run: the trace lines written between two marks (to = the end when npos).
    std::vector<std::string> lines_between(size_t from, size_t to = std::string::npos) const {
        std::vector<std::string> lines;
        std::istringstream in(trace_text.substr(from, to == std::string::npos ? to : to - from));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // During the run (from the host's side): the trace written so far.
    std::string_view trace_so_far() {
        if (!options.trace) return {};
        fflush(options.trace);
        return std::string_view(buffer_, size_);
    }

    std::string trace_text;
    machine::Picture end_picture;

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    static std::function<void()>& current_body() {
        static std::function<void()> body;
        return body;
    }
    static void trampoline() { current_body()(); }
};

// Pixel access to a 640x350 picture.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline Rgb pixel(const machine::Picture& p, int x, int y) {
    const std::array<uint8_t, 3> q = machine::picture_colour(p, x, y);
    return Rgb{q[0], q[1], q[2]};
}

}  // namespace harness
