#include "host/shared/pacing.h"

#include "machine/host_interface.h"

namespace host {

namespace {

// When the wall clock has run this far ahead of the machine (a stall, a dragged window, a tab in
// the background), the machine does not race to catch up: pacing starts afresh from the present.
constexpr auto behind = std::chrono::milliseconds(200);
constexpr auto frame_time = std::chrono::duration_cast<PaceClock::duration>(
    std::chrono::duration<double>(double(machine::dots_per_frame) / double(machine::dot_clock_hz)));
// While the program waits for input and the picture stands still, the machine runs up to this
// far ahead of the wall clock and then sleeps it off in one go: the host wakes a few times less
// often than once a frame. Kept short, because input that comes in the meantime meets a machine
// that far ahead of the moment it was given.
constexpr auto lead = 4 * frame_time;
// After input the machine runs no lead for this long: quiet frames are waited for one at a time,
// woken by the next input, so that input in quick succession (typing, a moving mouse) finds the
// machine at most a frame ahead and drops nothing; only the first input after a rest drops a
// lead, and virtual time gains at most a lead in each such rest.
constexpr auto settle = std::chrono::milliseconds(250);

}  // namespace

PaceClock::duration run_ahead() { return lead; }
PaceClock::duration behind_limit() { return behind; }
PaceClock::duration frame_duration() { return frame_time; }

PaceClock::duration virtual_duration(uint64_t dots) {
    return std::chrono::duration_cast<PaceClock::duration>(
        std::chrono::duration<double>(double(dots) / double(machine::dot_clock_hz)));
}

PaceStep pace_step(PaceClock::duration ahead, bool quiet) {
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

PaceClock::time_point frame_due(const Pacer& pacer, uint64_t dots) {
    return pacer.anchor_wall + virtual_duration(dots - pacer.anchor_dots);
}

PaceClock::duration settle_time() { return settle; }

PaceClock::duration take_input(Pacer& pacer, uint64_t dots, PaceClock::time_point now) {
    pacer.input_since_wait = true;
    pacer.input_seen = true;
    pacer.input_at = now;
    if (!pacer.started) return PaceClock::duration::zero();
    // A frame ahead is where pacing frame by frame leaves the machine: only more is a lead.
    const PaceClock::duration ahead = frame_due(pacer, dots) - now;
    if (ahead <= frame_time) return PaceClock::duration::zero();
    pacer.anchor_wall = now;
    pacer.anchor_dots = dots;
    return ahead;
}

PaceClock::time_point picture_due(const Pacer& pacer, uint64_t dots, PaceClock::time_point now) {
    if (!pacer.started || pacer.input_since_wait) return now;
    PaceClock::time_point shown_at = frame_due(pacer, dots) - frame_time;
    return shown_at > now ? shown_at : now;
}

PaceWait pace_frame(Pacer& pacer, uint64_t dots, bool quiet, PaceClock::time_point now) {
    if (!pacer.started) {
        pacer.started = true;
        pacer.anchor_wall = now;
        pacer.anchor_dots = dots;
        return {PaceStep::none, now};
    }
    PaceClock::time_point when = frame_due(pacer, dots);
    const bool settling = quiet && pacer.input_seen && now - pacer.input_at < settle;
    PaceStep step = pace_step(when - now, quiet && !settling);
    if (settling && step.wait == PaceStep::sleep) step.wait = PaceStep::until_event;
    if (step.restart) {
        pacer.anchor_wall = now;
        pacer.anchor_dots = dots;
        when = now;
    }
    if (step.wait != PaceStep::run_on) pacer.input_since_wait = false;
    return {step.wait, when};
}

bool picture_slot(PictureRate& rate, PaceClock::duration period, PaceClock::time_point now) {
    if (period <= period.zero()) return true;
    if (now < rate.next) return false;
    // On the grid of the slots, unless a whole period went by without a picture.
    rate.next = now - rate.next < period ? rate.next + period : now + period;
    return true;
}

}  // namespace host
