// simply.mod as the machine's module player takes it: the whole file in memory (at most
// machine::module_size_limit of machine/module_limits.h, the player's own bound) handed to
// libxmp, which plays it or refuses it. A compressed module is refused: it is never unpacked.
#pragma once

#include <string>

#include "kit/formats/kit_files.h"

namespace kit {

struct ModuleInfo {
    bool playable = false;
    std::string reason;     // why it is not: libxmp's refusal, compression, size
    std::string next_step;  // what to do about it, when there is something: "convert it with a tracker ..."
    std::string format;     // libxmp's name of the format, "Protracker M.K."
    int channels = 0;
    int duration_ms = 0;          // of the first sequence
    std::string summary() const;  // "Protracker M.K., 4 channels, 0:53"
};

// file_size: the file's size on disk when only its start (or nothing) was read because it is
// larger than the bound; 0 to take bytes.size().
ModuleInfo examine_module(const Bytes& bytes, uint64_t file_size = 0);

}  // namespace kit
