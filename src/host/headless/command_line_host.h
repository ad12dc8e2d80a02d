// What the hosts of the `vorx` command share, headless or in a window, beyond every reader host's
// part (host/shared/reader_host.h): the sound also written to the WAV file --audio-out names, and
// the script of --script, which a failure of the host's own stops.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/headless/script_runner.h"
#include "host/shared/reader_host.h"
#include "host/shared/wav_file.h"

namespace host {

class CommandLineHost : public ReaderHost {
public:
    // wav may be null; a WAV file that is not open is left alone.
    CommandLineHost(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script)
        : ReaderHost(console), wav_(wav), script_(script) {}

protected:
    // The sound made since the last call, also written to the WAV file when there is one.
    const std::vector<int16_t>& take_sound(machine::Machine& machine) override;
    std::optional<ScriptRunner>& script() { return script_; }

private:
    WavWriter* wav_;
    std::optional<ScriptRunner>& script_;
};

}  // namespace host
