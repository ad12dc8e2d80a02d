// Input scripts: one command a line, `#` starting a comment, turned into the steps a host carries
// out at frame boundaries.
//
//   press KEY            key down, key up a frame later
//   down KEY, up KEY     key down / key up
//   type TEXT            a press for each character, with shift held where the US layout needs it
//   mouse X Y            pointer to pixel X (0-639), scan line Y (0-349) of the 640x350 picture
//   button left|right down|up, click left|right (held for two frames)
//   wait N               run N frames
//   idle                 run until the program waits for input
//   shot FILE.png        write the picture shown now
//   record DIR, record off   write every following frame as DIR/NNNNNN.png
//   text FILE            write the text shown now, as UTF-8 lines
//   link FILE            write the link that reopens the screen shown now
//   quit                 close the machine, as a window closed by its user
//
// A comment starts at a `#` that begins a line or follows a space or tab, so that `type C#` types
// "C#". `type`, `shot`, `record`, `text` and `link` take the rest of the line after one separating space (trailing
// blanks dropped), so file names and texts may hold spaces. Key names are read case-insensitively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host_interface.h"

namespace host {

struct Step {
    enum class Kind { key_down, key_up, mouse_move, button, wait, idle, shot, record, record_off, text, link, quit };
    Kind kind = Kind::wait;
    int line = 0;            // the script line it came from; 0 for steps the host adds itself
    machine::KeyCode key{};  // key_down, key_up
    int x = 0, y = 0;        // mouse_move
    int button = 0;          // button: 0 left, 1 right
    bool down = false;       // button
    uint64_t frames = 0;     // wait
    bool held = false;       // wait: the frames of a press, a click or a typed capital (held down)
    std::string path;        // shot, record, text, link
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<Step> steps;
    std::optional<ScriptError> error;  // the first line that could not be read; steps are then empty
};

ParsedScript parse_script(std::string_view text);

// A short text for a step ("down E0 48", "wait 2", "shot a.png"), for messages and tests.
std::string describe(const Step& step);

}  // namespace host
