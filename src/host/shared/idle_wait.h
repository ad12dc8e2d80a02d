// Waiting for the program to come to rest: until it waits for input at two frame boundaries in a
// row after the wait began (so that the picture shown then was made wholly while it waited), at
// most a number of boundaries. A script's `idle` and a link's replay wait so.
#pragma once

#include <cstdint>

#include "machine/host_interface.h"

namespace host {

struct IdleWait {
    bool active = false;
    uint64_t since = 0;        // the boundary it began at
    bool was_waiting = false;  // the program waited at the boundary before
};

enum class IdleWaitState {
    done,      // no wait, or the program came to rest at this boundary (the wait is over)
    waiting,   // not yet
    too_long,  // not within the limit
};

// Begins a wait at the boundary `frame`: only the boundaries after it count.
void start_idle_wait(IdleWait& wait, uint64_t frame);
// At every boundary `frame` after.
IdleWaitState idle_wait_frame(IdleWait& wait, machine::Machine& machine, uint64_t frame, uint64_t limit);

}  // namespace host
