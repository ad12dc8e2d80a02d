// The text screen's character generator: 256 glyphs of the DOS code page 852, 8 dots wide and
// 16 scan lines high, one byte a scan line, bit 7 the leftmost dot. Converted at build time by
// tools/fonts/make_text_font.cpp.
#pragma once

namespace machine {

extern const unsigned char text_font_8x16[256][16];

}  // namespace machine
