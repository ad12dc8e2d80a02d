// Pacing virtual time to the wall clock, as the window host and the web host do it: from how far
// the frame that begins is still ahead and whether the program is quiet, what to do before it.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

// What a paced host does at the end of a frame, from how far the frame that begins is still
// ahead (its due time less the present moment; negative when the machine is late) and whether
// the program is quiet (it waits for input and the picture stands still).
struct PaceStep {
    enum Wait {
        none,         // the frame is due or late: go on at once
        run_on,       // quiet, and not yet run_ahead in front: go on without sending the sound
        sleep,        // sleep until the frame is due
        until_event,  // quiet and far enough ahead: wait the lead off, woken by an input event
    };
    Wait wait = none;
    bool restart = false;  // so late that pacing starts afresh from the present moment
};
PaceStep pace_step(std::chrono::steady_clock::duration ahead, bool quiet);

// While the program waits for input and the picture stands still, the machine runs up to this
// far ahead of the wall clock and then waits the lead off in one go.
std::chrono::steady_clock::duration run_ahead();
// When the machine has fallen this far behind the wall clock it does not race to catch up.
std::chrono::steady_clock::duration behind_limit();

// One frame of the VGA (1/70.086 s), and a stretch of virtual time in dots, as wall-clock time.
std::chrono::steady_clock::duration frame_duration();
std::chrono::steady_clock::duration virtual_duration(uint64_t dots);

}  // namespace host
