// Keys and mouse buttons a host has sent down to the machine and not yet up, with the frame of
// their press. A release in the frame of its press waits for the next frame, so that the program
// sees every press however short (xdotool's and a browser driver's are); a press again before
// that release reaches the machine keeps the key down. The window host and the web host share it.
// What reaches the machine goes through the host's input log when it has one (the links' input).
#pragma once

#include <cstdint>
#include <vector>

#include "host/shared/input_log.h"
#include "machine/host_interface.h"

namespace host {

class HeldInput {
public:
    void send_through(InputLog* log) { log_ = log; }
    // A frame began: the releases held back from the last one go to the machine. True when
    // there were any (input for the frame that begins).
    bool new_frame(machine::Machine& machine);

    void key_down(machine::Machine& machine, machine::KeyCode key);
    // A release of a key not held (a host's own key, one pressed before the host had the
    // focus) is no input and goes nowhere.
    void key_up(machine::Machine& machine, machine::KeyCode key);
    // Button 0 left, 1 right.
    void button(machine::Machine& machine, int button, bool down);
    // Everything held goes up (the host lost the focus: the releases would never come).
    void release_all(machine::Machine& machine);
    bool anything_held() const { return !held_keys_.empty() || held_buttons_[0] || held_buttons_[1]; }

private:
    void send_key(machine::Machine& machine, machine::KeyCode key, bool down);
    void send_button(machine::Machine& machine, int button, bool down);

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
    InputLog* log_ = nullptr;
};

}  // namespace host
