// Which of the magazine's screens the machine shows, told apart as a reader's eyes tell them:
// the setup dialog on the text screen before the magazine, the contents by their selection bar
// (a line of a page filled with the bar's colour between the strokes), an article by the pages
// without one. Anything else (the titles, a black screen, the text screen after the end) is none
// of them.
#pragma once

#include "machine/host_interface.h"

namespace host {

enum class ShownScreen { other, setup_dialog, contents, article };

// Whether a 640x350 reading screen shows the selection bar on a line of either page.
bool shows_selection_bar(const machine::Picture& picture);
// `in_dialog`: the host has seen no graphics mode yet (InputLog::in_dialog).
ShownScreen shown_screen(uint8_t video_mode, bool in_dialog, const machine::Picture& picture);
ShownScreen shown_screen(machine::Machine& machine, bool in_dialog);

}  // namespace host
