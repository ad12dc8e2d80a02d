// A font entry (fnt.fnt: 256 glyphs of 16 bytes) moved from one code page to the other: each
// glyph goes to the byte that stands for its character in the new code page, so that a font
// drawn for 852 shows Mazovia texts right, and back. The bytes stay the reader's format; which
// code page a font is in is the editor's to say (the manifest's font_code_page, 852 unless
// given).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "common/code_page.h"
#include "kit/formats/kit_files.h"

namespace kit {

struct FontMove {
    Bytes entry;                 // the glyphs at their places in the new code page
    size_t moved = 0;            // drawn glyphs that changed places
    std::u32string not_drawn;    // characters of the new code page the font has no glyph for
    std::u32string left_behind;  // drawn glyphs whose characters the new code page lacks
};

// KitError unless the entry is 4096 bytes. Glyph 0, the control codes and the ASCII half stay.
FontMove move_font_glyphs(const Bytes& entry, CodePage from, CodePage to);

// Whether byte b of a font entry has any ink in its 12 drawn rows.
bool glyph_drawn(const Bytes& entry, uint8_t b);

// Of the bytes a text uses, the characters whose glyph the font lacks (the space and the
// no-break space need none), in the code page's order.
std::u32string characters_without_glyph(const Bytes& entry, CodePage page, const std::set<uint8_t>& used);

// "U+03B1 'α', U+00BD '½'" for messages, at most `limit` named and then how many more.
std::string character_list(const std::u32string& characters, size_t limit = 12);

}  // namespace kit
