// The input a host gives the machine, kept as it goes in, collapsed into what a link replays
// (host/shared/link.h). Every host sends its keys, pointer moves and buttons through it.
//
// Collapsing:
// - An event that comes while the program waits for input (at two boundaries in a row after the
//   event kept before it) with nothing held is kept as "when the program waits": a replay gives
//   it as soon as the program waits, however long the reader left it. Any other event keeps its
//   number of frames after the one kept before it. (A move left out in between cannot spoil
//   this: a program that draws its pointer anew is not waiting in that frame.)
// - Pointer moves are kept only where the place counts: the last one before each key or button,
//   every one while a button is held, and the last of all (the pointer's last place).
// - The setup dialog's keys are never kept: a link answers the setup question with n (keep the
//   setup), so that opening one never writes the opener's setup; the reader keeps their own.
//   The first event after the dialog counts its frames from the answer.
// - The picture hash is taken when the program waits for input and nothing is held (the screen
//   is at rest); a link made in the middle of something (a turn, a fade, the titles) leads to
//   where it comes to rest, unchecked. A link made on the setup dialog, or after the program's
//   end, opens the magazine at its start.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/shared/link.h"
#include "machine/host_interface.h"

namespace host {

class InputLog {
public:
    // At every frame boundary, before the input of that boundary; more calls at the same
    // boundary change nothing.
    void frame(machine::Machine& machine);

    void key_down(machine::Machine& machine, machine::KeyCode key);
    void key_up(machine::Machine& machine, machine::KeyCode key);
    void mouse_move(machine::Machine& machine, int x, int scan_line);
    void button(machine::Machine& machine, int button, bool down);

    // The link that leads to the screen shown now.
    Link link(machine::Machine& machine) const;
    // The screen is at rest: the program waits for input (at this boundary and the one before,
    // both after the last event) and nothing is held.
    bool at_rest() const;
    // A number that changes whenever link() would change without the picture changing.
    uint64_t serial() const { return serial_; }
    // Still on the setup dialog's text screen, before the first graphics mode.
    bool in_dialog() const { return in_dialog_; }

    // The last key or button pressed after the dialog: how many came before it and after,
    // whether it was the left button, and where the pointer was then.
    struct Press {
        uint64_t count = 0;  // presses so far (0: none yet)
        bool left_button = false;
        int x = 0, y = 0;
    };
    const Press& last_press() const { return last_press_; }

private:
    struct Moment {
        uint64_t frame = 0;
        bool waiting_before = false;  // waiting at the boundary before this one
        bool waiting = false;
        bool held = false;
    };
    Moment now() const;
    void deliver(machine::Machine& machine, const LinkEvent& e);
    void keep(LinkEvent e, const Moment& at);
    void keep_pending_move();
    bool anything_held() const { return !held_keys_.empty() || held_buttons_[0] || held_buttons_[1]; }

    uint64_t frame_ = 0;  // the boundary seen last
    bool seen_any_ = false;
    bool waiting_ = false;           // at frame_
    bool waiting_before_ = false;    // at frame_ - 1
    uint64_t last_event_frame_ = 0;  // the boundary of the last event given (kept or not)
    bool any_event_ = false;

    std::vector<LinkEvent> kept_;
    uint64_t kept_frame_ = 0;  // the boundary the last kept event stands for
    struct PendingMove {
        LinkEvent event;
        Moment at;
    };
    std::optional<PendingMove> pending_move_;

    std::vector<machine::KeyCode> held_keys_;
    bool held_buttons_[2] = {false, false};

    bool in_dialog_ = true;  // text mode, before any graphics mode
    bool answered_ = false;  // the dialog had keys, the link answers it
    uint64_t answer_frame_ = 0;
    std::vector<machine::KeyCode> dialog_keys_;  // pressed in the dialog: their releases are not kept
    bool dialog_buttons_[2] = {false, false};
    uint64_t serial_ = 0;
    int pointer_x_ = 0, pointer_y_ = 0;
    Press last_press_;
};

}  // namespace host
