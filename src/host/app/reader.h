// Runs the reader: the program on a machine, shown by the headless host or the window host as the
// command line chooses, with the script, the WAV file, the trace and the statistics it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/app/console.h"
#include "host/app/options.h"
#include "host/headless/script_runner.h"
#include "host/shared/input_log.h"
#include "host/shared/link_replay.h"
#include "host/shared/screen_text.h"
#include "host/shared/wav_file.h"
#include "machine/host_interface.h"

namespace host {

// What both hosts share: the console, the sound file, the script, the input log and the replay
// of a link, the magazine's glyphs for its text.
class ReaderHost : public machine::Host {
public:
    ReaderHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script)
        : console_(console), wav_(wav), script_(script) {}

    // What the program writes while a link is replayed is held back: written when the replay
    // arrives, dropped when it misses (the fresh start writes it again).
    void console(const uint8_t* bytes, size_t count) override;

    // Called once after the run, with the machine's last state.
    virtual void finish(machine::Machine& machine) { take_sound(machine); }

    // The run opens at the screen the link leads to.
    void open_at(const Link& link) { replay_.emplace(link); }
    // The replay missed (why), and the machine was closed to start again.
    bool link_missed() const { return replay_ && replay_->missed(); }
    std::string link_miss_reason() const { return replay_ ? replay_->why() : std::string(); }
    // A fresh machine follows (a missed link's): what the host kept of the last one goes.
    virtual void begin_run();
    void read_text_with(const GlyphMatcher* glyphs) { glyphs_ = glyphs; }
    InputLog& input_log() { return log_; }

protected:
    void flush_console() { console_.flush(); }
    // The sound made since the last call, also written to the WAV file when there is one.
    const std::vector<int16_t>& take_sound(machine::Machine& machine);
    std::optional<ScriptRunner>& script() { return script_; }
    // First at every boundary: true while a link is replayed (nothing is shown, no input taken,
    // the sound dropped); a replay that misses closes the machine for a fresh start.
    bool replaying(machine::Machine& machine);
    // The lines the screen shows, and the link to it.
    std::string screen_text(machine::Machine& machine) { return text_of_lines(screen_lines(machine, glyphs_)); }
    std::string screen_link(machine::Machine& machine) { return link_query(log_.link(machine)); }

private:
    ConsoleOutput console_;
    WavWriter* wav_;
    std::optional<ScriptRunner>& script_;
    std::vector<int16_t> sound_;
    std::string replay_console_;
    InputLog log_;
    std::optional<LinkReplay> replay_;
    const GlyphMatcher* glyphs_ = nullptr;
};

// The whole run; returns the process's exit code.
int run_reader(const Options& options, void (*program)());

}  // namespace host
