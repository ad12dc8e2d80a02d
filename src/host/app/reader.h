// Runs the reader: the program on a machine, shown by the headless host or the window host as the
// command line chooses, with the script, the WAV file, the trace and the statistics it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/app/console.h"
#include "host/app/options.h"
#include "host/headless/script_runner.h"
#include "host/shared/wav_file.h"
#include "machine/host_interface.h"

namespace host {

// A bad command line, or a file it names that cannot be used: EX_USAGE of sysexits.h, apart from
// every code the program itself ends with (2 is DOS's "file not found" from the program).
constexpr int exit_usage = 64;
constexpr int exit_no_display = 3;  // the window host found no display

// What both hosts share: the console, the sound file, the script.
class ReaderHost : public machine::Host {
public:
    ReaderHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script)
        : console_(console), wav_(wav), script_(script) {}

    void console(const uint8_t* bytes, size_t count) override { console_.write(bytes, count); }

    // Called once after the run, with the machine's last state.
    virtual void finish(machine::Machine& machine) { take_sound(machine); }

protected:
    void flush_console() { console_.flush(); }
    // The sound made since the last call, also written to the WAV file when there is one.
    const std::vector<int16_t>& take_sound(machine::Machine& machine);
    std::optional<ScriptRunner>& script() { return script_; }

private:
    ConsoleOutput console_;
    WavWriter* wav_;
    std::optional<ScriptRunner>& script_;
    std::vector<int16_t> sound_;
};

// The whole run; returns the process's exit code.
int run_reader(const Options& options, void (*program)());

}  // namespace host
