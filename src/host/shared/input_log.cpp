/*
 * Passes input events to the machine and keeps what a replay needs of them. frame() notes at a
 * boundary whether the program waits, so it has to run before that boundary's events. The event
 * methods take now(), deliver the event, then keep it, hold it as the pending move or, in the
 * setup dialog, leave it out. keep() turns the moment into a wait or a frame count, and link()
 * completes a copy of the list.
 */
#include "host/shared/input_log.h"

#include <algorithm>

namespace host {

namespace {

constexpr machine::KeyCode key_n{0x31, false};

bool same_key(machine::KeyCode a, machine::KeyCode b) { return a.make == b.make && a.extended == b.extended; }

template <typename List>
bool erase_key(List& keys, machine::KeyCode key) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](machine::KeyCode k) { return same_key(k, key); });
    if (it == keys.end()) return false;
    keys.erase(it);
    return true;
}

template <typename List>
void add_key(List& keys, machine::KeyCode key) {
    // A key that repeats while held stays in the list once, so that one release clears it.
    if (std::none_of(keys.begin(), keys.end(), [&](machine::KeyCode k) { return same_key(k, key); }))
        keys.push_back(key);
}

LinkEvent key_event(LinkEvent::Kind kind, machine::KeyCode key) {
    LinkEvent e;
    e.kind = kind;
    e.key = key;
    return e;
}

}  // namespace

void InputLog::frame(machine::Machine& machine) {
    const uint64_t f = machine::frame_number(machine);
    if (seen_any_ && f == frame_) return;
    // Only the boundary directly before counts: after a jump from 7 to 9 nothing is known of 8.
    waiting_before_ = seen_any_ && f == frame_ + 1 && waiting_;
    waiting_ = machine::waiting_for_input(machine);
    frame_ = f;
    seen_any_ = true;
    if (in_dialog_ && machine::video_mode(machine) != 0x03 && !machine::program_ended(machine)) {
        in_dialog_ = false;
        if (answered_) {
            // The dialog's answer, as a link gives it: n, once the program waits for it.
            LinkEvent down = key_event(LinkEvent::Kind::key_down, key_n);
            down.when_waiting = true;
            LinkEvent up = key_event(LinkEvent::Kind::key_up, key_n);
            up.frames = 1;
            kept_.push_back(down);
            kept_.push_back(up);
            // The release stands one frame after the dialog's last key press: with that at 50, an
            // event at 80 counts 29 frames.
            kept_frame_ = answer_frame_ + 1;
            ++serial_;
        }
    }
}

InputLog::Moment InputLog::now() const {
    Moment m;
    m.frame = frame_;
    m.waiting = waiting_;
    m.waiting_before = waiting_before_;
    m.held = anything_held();
    return m;
}

void InputLog::deliver(machine::Machine& machine, const LinkEvent& e) {
    switch (e.kind) {
    case LinkEvent::Kind::key_down:
        machine::key_down(machine, e.key);
        break;
    case LinkEvent::Kind::key_up:
        machine::key_up(machine, e.key);
        break;
    case LinkEvent::Kind::mouse_move:
        machine::mouse_move(machine, e.x, e.y);
        pointer_x_ = e.x;
        pointer_y_ = e.y;
        break;
    case LinkEvent::Kind::button_down:
    case LinkEvent::Kind::button_up:
        machine::mouse_button(machine, e.button, e.kind == LinkEvent::Kind::button_down);
        break;
    }
    last_event_frame_ = frame_;
    any_event_ = true;
}

void InputLog::keep(LinkEvent e, const Moment& at) {
    // Both waiting boundaries must lie after the event kept before. With that at 10, an event at
    // 12 rests on 11 and 12; one at 11 would rest on 10 itself, where the program had not yet
    // taken the earlier event, so it counts 1 frame instead.
    e.when_waiting = at.waiting && at.waiting_before && !at.held && at.frame >= kept_frame_ + 2;
    e.frames =
        e.when_waiting || at.frame < kept_frame_ ? 0 : uint32_t(std::min<uint64_t>(at.frame - kept_frame_, UINT32_MAX));
    // A move left from the dialog can be older than kept_frame_. It counts 0 frames above instead
    // of a wrapped difference, and must not set the base back here.
    kept_frame_ = std::max(kept_frame_, at.frame);
    kept_.push_back(e);
    ++serial_;
}

// The move keeps the moment it was made, not that of the key or button that brings it in, so
// callers run this before keeping their own event.
void InputLog::keep_pending_move() {
    if (!pending_move_) return;
    const PendingMove move = *pending_move_;
    pending_move_.reset();
    keep(move.event, move.at);
}

void InputLog::key_down(machine::Machine& machine, machine::KeyCode key) {
    // Taken before the key joins held_keys_: otherwise the press would count as held itself and
    // could never be kept as "when waiting".
    const Moment at = now();
    const LinkEvent e = key_event(LinkEvent::Kind::key_down, key);
    deliver(machine, e);
    if (in_dialog_) {
        add_key(dialog_keys_, key);
        answered_ = true;
        answer_frame_ = frame_;
        return;
    }
    keep_pending_move();
    keep(e, at);
    add_key(held_keys_, key);
    last_press_ = Press{last_press_.count + 1, false, pointer_x_, pointer_y_};
}

void InputLog::key_up(machine::Machine& machine, machine::KeyCode key) {
    const Moment at = now();
    const LinkEvent e = key_event(LinkEvent::Kind::key_up, key);
    deliver(machine, e);
    // A key of the dialog: its release is the dialog's too.
    if (erase_key(dialog_keys_, key) || in_dialog_) return;
    keep_pending_move();
    keep(e, at);
    erase_key(held_keys_, key);
}

void InputLog::mouse_move(machine::Machine& machine, int x, int scan_line) {
    const Moment at = now();
    LinkEvent e;
    e.kind = LinkEvent::Kind::mouse_move;
    // The bounds decode_link() checks: one place outside them would make the whole link
    // unreadable.
    e.x = std::clamp(x, 0, 639);
    e.y = std::clamp(scan_line, 0, 349);
    deliver(machine, e);
    if (!in_dialog_ && anything_held()) {
        // While something is held, every place counts (a held button is taken at every poll).
        keep_pending_move();
        keep(e, at);
    } else {
        // A newer move replaces this one. The serial changes all the same, since link() ends with
        // the pending move.
        pending_move_ = PendingMove{e, at};
        ++serial_;
    }
}

void InputLog::button(machine::Machine& machine, int button, bool down) {
    if (button < 0 || button > 1) return;
    const Moment at = now();
    LinkEvent e;
    e.kind = down ? LinkEvent::Kind::button_down : LinkEvent::Kind::button_up;
    e.button = button;
    deliver(machine, e);
    // A button pressed in the dialog may come up after it; dialog_buttons_ remembers it, so that
    // no release is kept without its press.
    if (in_dialog_ || (!down && dialog_buttons_[button])) {
        dialog_buttons_[button] = in_dialog_ && down;
        return;
    }
    keep_pending_move();
    keep(e, at);
    held_buttons_[button] = down;
    if (down) last_press_ = Press{last_press_.count + 1, button == 0, pointer_x_, pointer_y_};
}

bool InputLog::at_rest() const {
    return seen_any_ && waiting_ && waiting_before_ && (!any_event_ || frame_ >= last_event_frame_ + 2) &&
           !anything_held();
}

Link InputLog::link(machine::Machine& machine) const {
    Link link;
    if (in_dialog_ || machine::program_ended(machine)) return link;  // the magazine's start
    // The copy takes in the pending move, so that the log's own can still be replaced by a later
    // one.
    InputLog copy = *this;
    copy.keep_pending_move();
    link.events = std::move(copy.kept_);
    // What is held goes up a frame later: a link never leaves a key or a button down.
    for (machine::KeyCode key : held_keys_) {
        LinkEvent up = key_event(LinkEvent::Kind::key_up, key);
        up.frames = 1;
        link.events.push_back(up);
    }
    for (int b = 0; b < 2; ++b)
        if (held_buttons_[b]) {
            LinkEvent up;
            up.kind = LinkEvent::Kind::button_up;
            up.button = b;
            up.frames = 1;
            link.events.push_back(up);
        }
    if (at_rest()) link.picture = screen_hash(machine);
    return link;
}

}  // namespace host
