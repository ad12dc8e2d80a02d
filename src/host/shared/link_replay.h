// Opens the reader where a link leads: its input given to a fresh machine at full speed, through
// the host's input log (so that a link made later includes the way here), then a wait until the
// program waits for input, and the picture's hash compared with the link's. The host shows
// nothing and takes no input of its own while the replay runs.
//
// A replay misses, and says why, when the program ends on the way, waits in vain (100,000 frames
// for one event), answers the setup question otherwise than with n (the only key a link gives
// the dialog, so that a replay never rewrites the reader's setup), or comes to rest on another
// picture. The host then opens the magazine at its start with a note.
//
// Its whole cost is bounded: every frame it runs counts, those spent waiting for the program
// included, and the wall time it takes. A link that asks for more misses as one that leads
// nowhere. Frames run unpictured until the last wait (the machine makes no scan lines for a
// picture nobody sees); the picture the hash is taken of is made as ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "host/shared/idle_wait.h"
#include "host/shared/input_log.h"
#include "host/shared/link.h"
#include "machine/host_interface.h"

namespace host {

// The most a replay may cost: frames (about 48 minutes of the machine's time; a reading of
// hours collapses to a few thousand) and seconds of wall time.
struct ReplayBounds {
    uint64_t frames = 200'000;
    double seconds = 10;
    uint64_t idle_frames = 100'000;  // for the program to wait for input, at each event
};

class LinkReplay {
public:
    explicit LinkReplay(Link link, ReplayBounds bounds = {});

    // At every frame boundary until it is over, after log.frame().
    void frame(machine::Machine& machine, InputLog& log);
    bool running() const { return state_ == State::running; }
    bool reached() const { return state_ == State::reached; }
    bool missed() const { return state_ == State::missed; }
    // The host closed the machine on the way: neither arrived nor missed.
    void abandon() { state_ = State::abandoned; }
    bool abandoned() const { return state_ == State::abandoned; }
    // Why it missed.
    const std::string& why() const { return why_; }
    uint64_t frames() const { return frames_; }
    // Whether the frame that begins now may go unpictured.
    bool unpictured() const { return state_ == State::running && !final_wait_; }

private:
    enum class State { running, reached, missed, abandoned };
    void miss(const std::string& why);

    Link link_;
    ReplayBounds bounds_;
    std::chrono::steady_clock::time_point started_;
    State state_ = State::running;
    std::string why_;
    size_t next_ = 0;
    bool gate_set_ = false;  // the wait before events[next_] has been set up
    bool final_wait_ = false;
    uint64_t frames_ = 0;
    uint64_t resume_at_ = 0;
    IdleWait idle_;
};

}  // namespace host
