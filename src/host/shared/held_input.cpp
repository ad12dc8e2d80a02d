/*
 * Sends key and button changes on to the machine and queues a release that falls in the frame of
 * its press. The frame counter is the clock: a press is stamped with it, a release compares
 * stamps, and new_frame advances it and empties the queue. A key is either held or waiting for its
 * release, not both.
 */
#include "host/shared/held_input.h"

#include <algorithm>

namespace host {

namespace {

bool same_key(const machine::KeyCode& a, const machine::KeyCode& b) {
    return a.make == b.make && a.extended == b.extended;
}

}  // namespace

// The log passes the key to the machine itself, so exactly one path may run; taking both would
// give the key twice.
void HeldInput::send_key(machine::Machine& machine, machine::KeyCode key, bool down) {
    if (log_ && down)
        log_->key_down(machine, key);
    else if (log_)
        log_->key_up(machine, key);
    else if (down)
        machine::key_down(machine, key);
    else
        machine::key_up(machine, key);
}

void HeldInput::send_button(machine::Machine& machine, int button, bool down) {
    if (log_)
        log_->button(machine, button, down);
    else
        machine::mouse_button(machine, button, down);
}

bool HeldInput::new_frame(machine::Machine& machine) {
    // A key pressed at count 7 and released at count 8 goes up at once; released at 7, it goes up
    // here.
    ++frames_;
    bool any = !deferred_key_ups_.empty() || deferred_button_up_[0] || deferred_button_up_[1];
    for (const machine::KeyCode& k : deferred_key_ups_) send_key(machine, k, false);
    deferred_key_ups_.clear();
    for (int b = 0; b < 2; ++b)
        if (deferred_button_up_[b]) {
            deferred_button_up_[b] = false;
            send_button(machine, b, false);
        }
    return any;
}

void HeldInput::key_down(machine::Machine& machine, machine::KeyCode key) {
    auto same = [&](const machine::KeyCode& k) { return same_key(k, key); };
    if (auto d = std::find_if(deferred_key_ups_.begin(), deferred_key_ups_.end(), same); d != deferred_key_ups_.end()) {
        // Up and down again within one frame: to the machine it stays down.
        deferred_key_ups_.erase(d);
        // The new stamp makes another release in this same frame wait as well.
        held_keys_.push_back({key, frames_});
        return;
    }
    // A repeated press keeps the first entry and its frame, yet is still sent below.
    if (std::none_of(held_keys_.begin(), held_keys_.end(), [&](const Held& h) { return same(h.key); }))
        held_keys_.push_back({key, frames_});
    send_key(machine, key, true);
}

void HeldInput::key_up(machine::Machine& machine, machine::KeyCode key) {
    auto it = std::find_if(held_keys_.begin(), held_keys_.end(), [&](const Held& h) { return same_key(h.key, key); });
    if (it == held_keys_.end()) return;
    bool same_frame = it->frame == frames_;
    held_keys_.erase(it);
    if (same_frame)
        deferred_key_ups_.push_back(key);
    else
        send_key(machine, key, false);
}

void HeldInput::button(machine::Machine& machine, int button, bool down) {
    if (button < 0 || button > 1) return;
    if (down && deferred_button_up_[button]) {
        deferred_button_up_[button] = false;  // up and down again within one frame
    } else if (down) {
        send_button(machine, button, true);
    } else if (held_buttons_[button] && button_frame_[button] == frames_) {
        deferred_button_up_[button] = true;
    } else if (held_buttons_[button]) {
        send_button(machine, button, false);
    }
    // A release of a button not held reaches this line with nothing sent.
    held_buttons_[button] = down;
    // Unlike a key's, a button's repeated press renews its frame.
    if (down) button_frame_[button] = frames_;
}

void HeldInput::release_all(machine::Machine& machine) {
    // These go up at once, even when pressed in this frame. Releases already queued stay for the
    // next new_frame.
    for (const Held& h : held_keys_) send_key(machine, h.key, false);
    held_keys_.clear();
    for (int b = 0; b < 2; ++b)
        if (held_buttons_[b]) {
            held_buttons_[b] = false;
            send_button(machine, b, false);
        }
}

}  // namespace host
