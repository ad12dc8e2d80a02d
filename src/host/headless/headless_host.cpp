/*
 * Runs the script once a frame, after that frame's sound is taken.
 */
#include "host/headless/headless_host.h"

namespace host {

void HeadlessHost::frame(machine::Machine& machine) {
    if (replaying(machine)) return;
    take_sound(machine);
    script()->frame(machine);
}

}  // namespace host
