// What every host of the reader shares, whatever shows the machine (the command line's headless
// runner, the window, the web page):
// - the console, passed on (console_output.h) except while a link is replayed: what the program
//   writes then is held back, written when the replay arrives and dropped when it misses;
// - the input log every input goes through, and the replay of the link the run opens at
//   (link_replay.h): while it runs the host shows nothing, takes no input and drops the sound;
// - the fresh start after a link that leads nowhere: the program once more, from the magazine's
//   start, on a fresh machine (run_program);
// - the magazine's glyphs, for the text the screen shows, and the link to the screen;
// - the reader's place: the link to the last screen of the magazine that came to rest, with
//   where it stands in words (screen_place.h), for the host to keep when the run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/reader_exit_codes.h"
#include "host/shared/console_output.h"
#include "host/shared/input_log.h"
#include "host/shared/link_replay.h"
#include "host/shared/screen_place.h"
#include "host/shared/screen_text.h"
#include "machine/host_interface.h"

namespace host {

class ReaderHost : public machine::Host {
public:
    explicit ReaderHost(ConsoleOutput console) : console_(console) {}

    // What the program writes while a link is replayed is held back: written when the replay
    // arrives, dropped when it misses (the fresh start writes it again).
    void console(const uint8_t* bytes, size_t count) override;

    // Called once after the run, with the machine's last state.
    virtual void finish(machine::Machine& machine) { take_sound(machine); }

    // The run opens at the screen the link leads to.
    void open_at(const Link& link, ReplayBounds bounds = {}) { replay_.emplace(link, bounds); }
    // The replay missed (why), and the machine was closed to start again.
    bool link_missed() const { return replay_ && replay_->missed(); }
    std::string link_miss_reason() const { return replay_ ? replay_->why() : std::string(); }
    // A fresh machine follows (a missed link's): what the host kept of the last one goes.
    virtual void begin_run();
    void read_text_with(const GlyphMatcher* glyphs) { glyphs_ = glyphs; }
    InputLog& input_log() { return log_; }
    // The last screen of the magazine that came to rest with a link that fits (link_fits): a
    // longer way leaves the place it had.
    const std::optional<KeptPlace>& place() const { return place_; }

protected:
    void flush_console() { console_.flush(); }
    // The sound made since the last call.
    virtual const std::vector<int16_t>& take_sound(machine::Machine& machine);
    // First at every boundary: true while a link is replayed (nothing is shown, no input taken,
    // the sound dropped); a replay that misses closes the machine for a fresh start.
    bool replaying(machine::Machine& machine);
    bool link_replay_running() const { return replay_ && replay_->running(); }
    // Closes the machine (as a window closed) while a link is replayed: the run ends there,
    // with nothing of the replay shown and no fresh start.
    void close_while_replaying(machine::Machine& machine, int exit_code);
    // The replay has just arrived (before the console it held back is written) or missed
    // (link_missed(); before the machine is closed).
    virtual void link_replay_over() {}
    // The lines the screen shows, and the link to it.
    std::string screen_text(machine::Machine& machine) { return text_of_lines(screen_lines(machine, glyphs_)); }
    // "" when the way here is too long for a link (link_fits).
    std::string screen_link(machine::Machine& machine);

private:
    void watch_place(machine::Machine& machine);

    ConsoleOutput console_;
    std::vector<int16_t> sound_;
    std::string replay_console_;
    InputLog log_;
    std::optional<LinkReplay> replay_;
    const GlyphMatcher* glyphs_ = nullptr;
    PlaceWatch watch_;
    bool watched_any_ = false;
    uint64_t watched_serial_ = 0, watched_log_serial_ = 0;
    std::optional<KeptPlace> place_;
};

// Runs the program on a machine made with `options` for the host. When the link the host was to
// open at leads nowhere (nothing of that run was shown), `from_start` (when given) is told why,
// the host begins a fresh run and the program runs once more, on a fresh machine, from the
// magazine's start. `machine` holds the last machine; returns the program's exit code.
int run_program(ReaderHost& host, const machine::MachineOptions& options, void (*program)(),
                machine::MachinePtr& machine, const std::function<void(const std::string& why)>& from_start);

}  // namespace host
