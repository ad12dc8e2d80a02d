#include "host/window/window_module.h"

namespace host {

namespace {

OpenedWindow open_window(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                         const WindowSettings& settings) {
    auto window = std::make_unique<WindowHost>(console, wav, script, settings);
    OpenedWindow opened;
    if (!window->open(opened.error)) return opened;
    opened.sound = window->has_sound();
    opened.host = std::move(window);
    return opened;
}

}  // namespace

}  // namespace host

// The one symbol the module shows (its code is built with hidden visibility).
extern "C" __attribute__((visibility("default"))) const host::OpenWindow vorx_window_entry = &host::open_window;
