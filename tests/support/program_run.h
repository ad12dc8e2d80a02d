// Runs a program function in-process on a fresh machine, with keys typed in as the program waits
// for them, and collects what it wrote to standard output.
//
//   test_support::ProgramRun run = test_support::run_program(&vorx::program_main,
//       {.directory = mag.path().string(), .mouse = false}, test_support::keys("t3ba5"));
//   run.exit_code, run.console (the DOS console bytes)
//
// Keys: each is pressed (down, up a frame later) at the first frame boundary at which the machine
// reports that the program waits for input; characters that need shift get it. When the keys
// are used up and the program waits again, the machine is closed as a window closed by its user
// (exit code 130). A program that neither ends nor waits within max_frames frames of virtual time
// is closed with exit code 125, so a fault that hangs the program fails the test instead of
// hanging it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host_interface.h"

namespace test_support {

struct Action {
    machine::KeyCode key;
    bool down;
    bool after_wait;  // only when the program waits for input
};

constexpr machine::KeyCode shift_key{0x2A, false};
constexpr machine::KeyCode esc_key{0x01, false};
constexpr machine::KeyCode enter_key{0x1C, false};

// The set-1 make code of a letter or digit on the US layout.
inline uint8_t make_code(char c) {
    static const char rows[4][11] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t first[4] = {0x02, 0x10, 0x1E, 0x2C};
    char l = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == l) return uint8_t(first[r] + i);
    throw std::invalid_argument(std::string("no key for '") + c + "'");
}

// One press of a key.
inline std::vector<Action> press(machine::KeyCode key) { return {{key, true, true}, {key, false, false}}; }

// Presses for each character of text (letters, with shift for capitals, and digits).
inline std::vector<Action> keys(std::string_view text) {
    std::vector<Action> out;
    for (char c : text) {
        machine::KeyCode k{make_code(c), false};
        if (c >= 'A' && c <= 'Z') {
            out.push_back({shift_key, true, true});
            out.push_back({k, true, false});
            out.push_back({k, false, false});
            out.push_back({shift_key, false, false});
        } else {
            auto p = press(k);
            out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

inline std::vector<Action> operator+(std::vector<Action> a, const std::vector<Action>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ProgramRun {
    int exit_code = -1;
    std::string console;
    uint64_t frames = 0;
    size_t keys_left = 0;  // actions not carried out
};

class KeyFeedingHost : public machine::Host {
public:
    KeyFeedingHost(std::vector<Action> actions, uint64_t max_frames)
        : actions_(std::move(actions)), max_frames_(max_frames) {}

    void frame(machine::Machine& m) override {
        ++frames_;
        if (frames_ > max_frames_) {
            machine::request_close(m, 125);
            return;
        }
        if (next_ < actions_.size()) {
            const Action& a = actions_[next_];
            if (a.after_wait && !machine::waiting_for_input(m)) return;
            if (a.down) machine::key_down(m, a.key);
            else machine::key_up(m, a.key);
            ++next_;
        } else if (machine::waiting_for_input(m)) {
            machine::request_close(m, 130);
        }
    }
    void console(const uint8_t* bytes, size_t count) override {
        console_.append(reinterpret_cast<const char*>(bytes), count);
    }

    std::vector<Action> actions_;
    size_t next_ = 0;
    uint64_t max_frames_;
    uint64_t frames_ = 0;
    std::string console_;
};

inline ProgramRun run_program(void (*program)(), const machine::MachineOptions& options,
                              std::vector<Action> actions = {}, uint64_t max_frames = 500'000) {
    KeyFeedingHost host(std::move(actions), max_frames);
    machine::MachinePtr machine = machine::create_machine(options, host);
    ProgramRun r;
    r.exit_code = machine::run(*machine, program);
    r.console = host.console_;
    r.frames = host.frames_;
    r.keys_left = host.actions_.size() - host.next_;
    return r;
}

}  // namespace test_support
