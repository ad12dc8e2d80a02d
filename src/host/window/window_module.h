// The window host as a module of its own, vorx-window.so: the reader links no SDL, so that a
// headless run loads none of its libraries, and loads the module when it opens a window
// (host/app/window_loader.h). The module names one symbol, window_entry_name: a pointer to its
// OpenWindow. The reader keeps the module loaded to its end (the host's code is the module's).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/headless/command_line_host.h"
#include "host/window/window_host.h"

namespace host {

// A window opened with its audio device, or why there is none.
struct OpenedWindow {
    std::unique_ptr<CommandLineHost> host;  // null when no window opened
    bool sound = false;                     // the audio device is open
    std::string error;                      // why no window opened
};

using OpenWindow = OpenedWindow (*)(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                                    const WindowSettings& settings);

// The module's file, and the name of its entry.
inline constexpr const char* window_module_file = "vorx-window.so";
inline constexpr const char* window_entry_name = "vorx_window_entry";

}  // namespace host
