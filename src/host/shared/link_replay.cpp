/*
 * Replays a link's events into the machine through the input log, as a state machine advanced by
 * one call per frame boundary. Each call first checks the bounds, then any wait still pending, and
 * then gives out events until one has to wait for a later frame. When the events run out, a last
 * idle wait precedes the verdict, and once the state leaves running, further calls do nothing.
 */
#include "host/shared/link_replay.h"

namespace host {

namespace {

// How often the wall clock is looked at, in frames.
constexpr uint64_t clock_interval = 64;

// A comma goes wherever the digits left are a multiple of three: 200000 gives "200,000".
std::string count_text(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

// The wall time allowed counts from construction, not from the first frame.
LinkReplay::LinkReplay(Link link, ReplayBounds bounds)
    : link_(std::move(link)), bounds_(bounds), started_(std::chrono::steady_clock::now()) {}

void LinkReplay::miss(const std::string& why) {
    state_ = State::missed;
    why_ = why;
}

void LinkReplay::frame(machine::Machine& machine, InputLog& log) {
    if (state_ != State::running) return;
    ++frames_;
    if (machine::program_ended(machine)) return miss("the program ended on the way");
    if (frames_ > bounds_.frames) return miss("its replay takes more than " + count_text(bounds_.frames) + " frames");
    if (frames_ % clock_interval == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() > bounds_.seconds)
        return miss("its replay takes longer than " + count_text(uint64_t(bounds_.seconds)) + " seconds");
    // With frames_ at 10 and an event 3 frames on, resume_at_ is 13: calls 11 and 12 return here,
    // and call 13 delivers it.
    if (frames_ < resume_at_) return;
    if (IdleWaitState idle = idle_wait_frame(idle_, machine, frames_, bounds_.idle_frames);
        idle != IdleWaitState::done) {
        if (idle == IdleWaitState::too_long)
            miss("the program did not wait for input within " + std::to_string(bounds_.idle_frames) + " frames");
        return;
    }
    for (;;) {
        if (next_ == link_.events.size()) {
            // Setting final_wait_ also ends unpictured(), so frames are drawn again before the
            // hash is taken.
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
        // Without this flag the call that ends a wait would start the same wait again and never
        // deliver the event.
        if (!gate_set_) {
            gate_set_ = true;
            if (e.when_waiting) return start_idle_wait(idle_, frames_);
            if (e.frames > 0) {
                resume_at_ = frames_ + e.frames;
                return;
            }
        }
        const bool key = e.kind == LinkEvent::Kind::key_down || e.kind == LinkEvent::Kind::key_up;
        // Tested before delivery, so a refused event never reaches the machine.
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
