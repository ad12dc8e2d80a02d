// Pacing virtual time to the wall clock, as the window host and the web host do it: virtual time
// held to the wall clock from one anchor, and at the end of every frame a decision from how far
// the frame that begins is still ahead and whether the program is quiet. The hosts carry the
// decision out in their own way (a sleep or an SDL wait in the window, an awaited promise of the
// page in the browser).
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

using PaceClock = std::chrono::steady_clock;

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
PaceStep pace_step(PaceClock::duration ahead, bool quiet);

// While the program waits for input and the picture stands still, the machine runs up to this
// far ahead of the wall clock and then waits the lead off in one go.
PaceClock::duration run_ahead();
// When the machine has fallen this far behind the wall clock it does not race to catch up.
PaceClock::duration behind_limit();

// One frame of the VGA (1/70.086 s), and a stretch of virtual time in dots, as wall-clock time.
PaceClock::duration frame_duration();
PaceClock::duration virtual_duration(uint64_t dots);

// A host's pacing: the frame that begins at virtual time t (in dots) is due at anchor_wall + t
// less anchor_dots. Measured from one anchor, not frame to frame, so rounding never adds up to
// drift. Starts zeroed: the first frame sets the anchor.
struct Pacer {
    bool started = false;
    bool input_since_wait = false;  // input came after the last wait: its answer is shown at once
    PaceClock::time_point anchor_wall{};
    uint64_t anchor_dots = 0;
    bool input_seen = false;           // take_input was called: input_at holds
    PaceClock::time_point input_at{};  // when input was last taken
};

// Input came at the boundary of the frame that begins at virtual time `dots`, at `now`: its answer
// is shown at once, and the lead the machine ran ahead of the wall clock while it was quiet (more
// than the frame that pacing frame by frame leaves it ahead) is dropped: pacing starts afresh
// from the present moment, so that the frames that answer are due from now on and the first of
// them is shown in the next display frame, not after the lead is slept off. Virtual time itself
// is as it was. Returns the lead dropped (zero when there was none): the sound already sent for it
// stands that far ahead of the new clock. For settle_time() after it the machine runs no lead.
PaceClock::duration take_input(Pacer& pacer, uint64_t dots, PaceClock::time_point now);
PaceClock::duration settle_time();

// When the frame that begins at virtual time `dots` is due.
PaceClock::time_point frame_due(const Pacer& pacer, uint64_t dots);

// A new picture made while the machine ran ahead is held back until its frame's time, so that
// changes the program makes while waiting (a blink) keep their pace; not after input, whose
// answer is shown at once. The moment to show a new picture of the frame that ends at `dots`:
// `now` when it is shown at once.
PaceClock::time_point picture_due(const Pacer& pacer, uint64_t dots, PaceClock::time_point now);

// What to do at the end of a frame that leaves the machine at virtual time `dots`. The host
// sends the sound it holds whenever `wait` is not run_on, then goes on (none), sleeps until
// `until` (sleep), or waits until `until` woken early by input (until_event); run_on goes on at
// once. The first frame only sets the anchor (none).
struct PaceWait {
    PaceStep::Wait wait = PaceStep::none;
    PaceClock::time_point until{};
};
PaceWait pace_frame(Pacer& pacer, uint64_t dots, bool quiet, PaceClock::time_point now);

// Pictures shown at most at the display's rate: the machine makes 70.086 a second, a display
// often shows 60, and a picture drawn between two of its refreshes is never seen. A picture is
// shown when a display period has passed since the last one's slot (the slots kept on one grid,
// so 70 frames a second give 60 pictures, not every other frame); one held back is shown at the
// next frame. Starts zeroed: the first picture is shown.
struct PictureRate {
    PaceClock::time_point next{};  // the earliest moment for the next picture
};
// Whether a new picture may be shown at `now`, for a display that refreshes every `period` (zero:
// no limit); when it may, its slot is taken.
bool picture_slot(PictureRate& rate, PaceClock::duration period, PaceClock::time_point now);

}  // namespace host
