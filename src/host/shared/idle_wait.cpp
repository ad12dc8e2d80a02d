/*
 * Keeps a wait's state from boundary to boundary, so that the caller can poll it once a frame.
 */
#include "host/shared/idle_wait.h"

namespace host {

void start_idle_wait(IdleWait& wait, uint64_t frame) {
    wait.active = true;
    wait.since = frame;
    wait.was_waiting = false;
}

IdleWaitState idle_wait_frame(IdleWait& wait, machine::Machine& machine, uint64_t frame, uint64_t limit) {
    if (!wait.active) return IdleWaitState::done;
    const bool waiting = machine::waiting_for_input(machine);
    const bool reached = waiting && wait.was_waiting;
    wait.was_waiting = waiting;
    if (reached) {
        wait.active = false;
        return IdleWaitState::done;
    }
    // Begun at 10 with a limit of 5, boundary 15 is too long unless rest is reached there.
    return frame - wait.since >= limit ? IdleWaitState::too_long : IdleWaitState::waiting;
}

}  // namespace host
