// One build of the live preview: the magazine built from its source as 'vorxkit build' builds
// it, written into the preview's own folder (never the source's), and published to the page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/serve/live_state.h"

namespace kit {

struct BuildReport {
    bool built = false;                 // the build passed and is served
    bool changed = false;               // it differs from the one served before (the page reloads)
    int number = 0;                     // the build served now
    double seconds = 0;                 // how long the build and its writing took
    std::vector<std::string> warnings;  // the build's, as 'vorxkit build' says them
    std::vector<std::string> notes;     // what the build did that is no fault
    std::string error;                  // why it failed (the whole message)
};

// Builds `source` (a folder holding magazine.txt, or the manifest) into `folder` and publishes
// the result to `state`: the magazine when it passed, the error otherwise.
BuildReport build_and_publish(const std::filesystem::path& source, const std::filesystem::path& folder,
                              LiveState& state);

}  // namespace kit
