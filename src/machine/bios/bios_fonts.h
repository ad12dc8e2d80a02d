// The video BIOS's character sets for the graphics modes, in code page 852: 8x8 cells for mode
// 13h and 8x14 cells for mode 10h, 256 glyphs each, one byte a scan line, bit 7 the leftmost dot.
// Converted at build time by tools/fonts/make_bios_fonts.cpp.
#pragma once

namespace machine {

extern const unsigned char bios_font_8x8[256][8];
extern const unsigned char bios_font_8x14[256][14];

}  // namespace machine
