// The help panel's picture: the lines of the help on keys (key_help.h) in the help font, keys in
// one column and what they do in the next, on a dark ground with a light edge, at the largest
// whole scale of the font that leaves it inside nine tenths of the picture's area, centred on it.
// The host draws it over the scaled picture; nothing of it reaches the machine's picture.
#pragma once

#include <cstdint>
#include <vector>

#include "host/shared/picture_layout.h"
#include "host/shared/scaled_picture.h"
#include "host/window/key_help.h"

namespace host {

struct HelpPanel {
    Rect rect;                     // in the window
    std::vector<uint32_t> pixels;  // rect.w x rect.h, row after row
};

HelpPanel draw_help_panel(const std::vector<HelpLine>& lines, const Rect& area, const PixelFormat32& format);

// The text as the help font's bytes (code page 852); '?' for a character it lacks.
std::vector<uint8_t> help_font_bytes(const std::string& utf8);

}  // namespace host
