#include "host/shared/pacing.h"

#include "machine/host_interface.h"

namespace host {

namespace {

// When the wall clock has run this far ahead of the machine (a stall, a dragged window, a tab in
// the background), the machine does not race to catch up: pacing starts afresh from the present.
constexpr auto behind = std::chrono::milliseconds(200);
constexpr auto frame_time = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(double(machine::dots_per_frame) / double(machine::dot_clock_hz)));
// While the program waits for input and the picture stands still, the machine runs up to this
// far ahead of the wall clock and then sleeps it off in one go: the host wakes a few times less
// often than once a frame. Kept short, because input that comes in the meantime meets a machine
// that far ahead of the moment it was given.
constexpr auto lead = 4 * frame_time;

}  // namespace

std::chrono::steady_clock::duration run_ahead() { return lead; }
std::chrono::steady_clock::duration behind_limit() { return behind; }
std::chrono::steady_clock::duration frame_duration() { return frame_time; }

std::chrono::steady_clock::duration virtual_duration(uint64_t dots) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(dots) / double(machine::dot_clock_hz)));
}

PaceStep pace_step(std::chrono::steady_clock::duration ahead, bool quiet) {
    PaceStep step;
    if (-ahead > behind) {
        step.restart = true;
        ahead = ahead.zero();
    }
    if (quiet)
        step.wait = ahead < lead ? PaceStep::run_on : PaceStep::until_event;
    else
        step.wait = ahead > ahead.zero() ? PaceStep::sleep : PaceStep::none;
    return step;
}

}  // namespace host
