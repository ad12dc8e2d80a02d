/*
 * Copies each batch of sound to the WAV file while passing it on unchanged, and turns a failed
 * write into a failed script or, without one, a message on stderr.
 */
#include "host/headless/command_line_host.h"

#include <cstdio>
#include <string>

#include "common/shown_text.h"

namespace host {

const std::vector<int16_t>& CommandLineHost::take_sound(machine::Machine& machine) {
    const std::vector<int16_t>& sound = ReaderHost::take_sound(machine);
    if (wav_ && wav_->is_open()) {
        std::string error;
        if (!wav_->write(sound.data(), sound.size(), error)) {
            std::string message = "--audio-out: " + error;
            std::string ignored;
            // The write's error is the one reported; what closing adds is dropped.
            wav_->close(ignored);
            if (script_)
                script_->fail(machine, message);
            else
                std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(message).c_str());
        }
    }
    return sound;
}

}  // namespace host
