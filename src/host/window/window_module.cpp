#include "host/window/window_module.h"

#include <cstdio>

#include "common/shown_text.h"
#include "host/window/speech_dispatcher.h"

namespace host {

namespace {

OpenedWindow open_window(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                         const WindowSettings& settings) {
    auto window = std::make_unique<WindowHost>(console, wav, script, settings);
    OpenedWindow opened;
    if (!window->open(opened.error)) return opened;
    opened.sound = window->has_sound();
    if (settings.speak) {
        std::string why;
        if (auto speaker = open_speech_dispatcher(why))
            window->speak_with(std::move(speaker));
        else
            std::fprintf(stderr, "vorx: no speech service answers (%s): reading without speech\n",
                         vorx::shown_text(why).c_str());
    }
    opened.host = std::move(window);
    return opened;
}

}  // namespace

}  // namespace host

// The one symbol the module shows (its code is built with hidden visibility).
extern "C" __attribute__((visibility("default"))) const host::OpenWindow vorx_window_entry = &host::open_window;
