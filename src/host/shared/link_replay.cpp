#include "host/shared/link_replay.h"

namespace host {

LinkReplay::LinkReplay(Link link, uint64_t idle_limit) : link_(std::move(link)), idle_limit_(idle_limit) {}

void LinkReplay::miss(const std::string& why) {
    state_ = State::missed;
    why_ = why;
}

void LinkReplay::frame(machine::Machine& machine, InputLog& log) {
    if (state_ != State::running) return;
    ++frames_;
    if (machine::program_ended(machine)) return miss("the program ended on the way");
    if (frames_ < resume_at_) return;
    if (IdleWaitState idle = idle_wait_frame(idle_, machine, frames_, idle_limit_); idle != IdleWaitState::done) {
        if (idle == IdleWaitState::too_long)
            miss("the program did not wait for input within " + std::to_string(idle_limit_) + " frames");
        return;
    }
    for (;;) {
        if (next_ == link_.events.size()) {
            if (!final_wait_) {
                final_wait_ = true;
                start_idle_wait(idle_, frames_);
                return;
            }
            if (link_.picture && *link_.picture != screen_hash(machine))
                return miss("its input comes to rest on another screen");
            state_ = State::reached;
            return;
        }
        const LinkEvent& e = link_.events[next_];
        if (!gate_set_) {
            gate_set_ = true;
            if (e.when_waiting) return start_idle_wait(idle_, frames_);
            if (e.frames > 0) {
                resume_at_ = frames_ + e.frames;
                return;
            }
        }
        const bool key = e.kind == LinkEvent::Kind::key_down || e.kind == LinkEvent::Kind::key_up;
        if (log.in_dialog() && e.kind != LinkEvent::Kind::mouse_move && !(key && e.key.make == 0x31 && !e.key.extended))
            return miss("it answers the setup question otherwise than with n");
        switch (e.kind) {
        case LinkEvent::Kind::key_down:
            log.key_down(machine, e.key);
            break;
        case LinkEvent::Kind::key_up:
            log.key_up(machine, e.key);
            break;
        case LinkEvent::Kind::mouse_move:
            log.mouse_move(machine, e.x, e.y);
            break;
        case LinkEvent::Kind::button_down:
        case LinkEvent::Kind::button_up:
            log.button(machine, e.button, e.kind == LinkEvent::Kind::button_down);
            break;
        }
        ++next_;
        gate_set_ = false;
    }
}

}  // namespace host
