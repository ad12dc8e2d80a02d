// Bitmap fonts as editors and systems have them: console fonts (PSF versions 1 and 2, with or
// without their Unicode table) and X11 bitmap fonts (BDF text and PCF binary), each also
// gzip-compressed as Debian installs them (.psf.gz, .pcf.gz). Glyphs up to 8 pixels wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/formats/kit_files.h"

namespace kit {

struct BitmapGlyph {
    std::vector<uint8_t> rows;      // one byte a row from the top, bit 7 the leftmost pixel
    std::vector<char32_t> unicode;  // the characters it shows, from the font's Unicode table
    int code = -1;                  // its code in the font's own encoding, when it has one
};

struct BitmapFont {
    std::string format;  // "PSF 1", "PSF 2", "BDF", "PCF"
    int width = 0;       // the cell, in pixels
    int height = 0;
    bool has_unicode = false;         // the glyphs' characters are known (unicode filled in)
    std::string charset;              // the font's own encoding when it names one ("ISO8859-2"), else empty
    std::vector<BitmapGlyph> glyphs;  // empty when the cell is wider than 8 pixels
};

// The most a (decompressed) font file may hold: console and bitmap fonts are a few kilobytes,
// the largest Unicode BDF fonts of this cell size a few megabytes.
constexpr size_t max_font_file_bytes = size_t(8) << 20;

// A font file's bytes, gzip-compressed or not. KitError naming `name` when it is none of the
// formats or is damaged.
BitmapFont read_bitmap_font(const Bytes& file, const std::string& name);

// Fills in the glyphs' characters from their codes in `charset` (an iconv name such as
// "ISO-8859-2" or "CP852"; the font's own when empty). KitError when there is none or the
// system cannot convert from it.
void assign_unicode(BitmapFont& font, std::string charset);

}  // namespace kit
