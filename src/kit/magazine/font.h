// The magazine's font "fnt.fnt" (256 glyphs of 16 bytes in the magazine's code page, 852 unless
// it is written in Mazovia; rows 0..11 drawn) from the fonts editors have, and back to a PNG
// sheet to draw on.
//
// A font sheet is a PNG of 16 x 16 cells of 8 x 12 pixels, the glyph of byte 16 r + c in row r,
// column c; dark pixels (under half brightness) are ink. Either 128 x 192 pixels, the cells side
// by side, or 145 x 209, the cells inside a grid of 1-pixel lines (what --back writes: light
// grey lines, black ink on white), the grid ignored. An empty cell is a glyph not drawn yet, but
// for the space and the no-break space.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "kit/formats/bitmap_font.h"
#include "kit/formats/png_image.h"

namespace kit {

constexpr int sheet_cells = 16;
constexpr int sheet_width = 128, sheet_height = 192;            // cells side by side
constexpr int grid_sheet_width = 145, grid_sheet_height = 209;  // cells in a grid

// A font sheet as a font whose glyphs stand for the characters of the code page.
BitmapFont read_font_sheet(const Image& sheet, const std::string& name, CodePage page = CodePage::cp852);
// Any font file: a PNG sheet (in the code page's order), or what read_bitmap_font reads.
BitmapFont read_font_source(const Bytes& file, const std::string& name, CodePage page = CodePage::cp852);

struct MagazineFont {
    Bytes entry;                       // 4096 bytes
    std::vector<std::string> missing;  // "U+25A0 '■' (byte FEh)", characters no source had
    std::u32string missing_polish;     // the Polish letters among them
    // One line when Polish letters are missing, naming a console font that has them; empty
    // otherwise.
    std::string polish_warning() const;
};

// The 18 Polish letters, capitals first.
extern const char32_t polish_letters[19];
// An 8 x 12 console font that has every Polish letter (console-data's Latin-2 font; its glyphs
// stand in ISO-8859-2 order, without a Unicode table).
extern const char* const polish_console_font;

// The entry from fonts of 8 x 12 cells, each character taking its glyph from the first source
// that has one, through the sources' Unicode characters. Glyph 0, the control codes 1..31 and
// 127 stay empty (the reader never draws them), and so do characters no source has (listed).
// KitError naming a source whose cell is of another size, or whose characters are unknown.
MagazineFont make_magazine_font(const std::vector<std::pair<std::string, BitmapFont>>& sources,
                                CodePage page = CodePage::cp852);

// fnt.fnt back to a sheet with a grid (145 x 209). KitError unless the entry is 4096 bytes.
Image font_to_sheet(const Bytes& entry);

}  // namespace kit
