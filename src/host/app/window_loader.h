// Opens the reader's window: the window host's module (host/window/window_module.h) loaded from
// beside the program (a build folder) or the installation's folder of modules
// (host/files/installation.h), then its window and audio device.
#pragma once

#include <optional>

#include "host/window/window_module.h"

namespace host {

// The window, or why there is none: a module that is missing or cannot be loaded says so in its
// error as a display that cannot be opened does.
OpenedWindow open_window(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                         const WindowSettings& settings);

}  // namespace host
