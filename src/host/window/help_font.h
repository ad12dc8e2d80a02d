// The help panel's letters: 256 glyphs of the DOS code page 852, 8 dots wide and 16 scan lines
// high, one byte a scan line, bit 7 the leftmost dot. Converted at build time by
// tools/fonts/make_text_font.cpp from a bold terminal font (src/host/CMakeLists.txt).
#pragma once

namespace host {

extern const unsigned char help_font_8x16[256][16];

}  // namespace host
