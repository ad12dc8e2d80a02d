/*
 * Turns font sheets and bitmap fonts into the magazine's font entry, and an entry back into a
 * sheet. read_font_source hands a PNG to read_font_sheet and other files to read_bitmap_font;
 * either way the result is a BitmapFont whose glyphs list the characters they stand for.
 * make_magazine_font then joins several sources by those characters, not by byte, and notes what
 * it could not find for polish_warning. font_to_sheet draws the grid layout that read_font_sheet
 * accepts.
 */
#include "kit/magazine/font.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "common/cp852.h"
#include "common/magazine_format.h"

namespace kit {

namespace f = vorx::format;

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = f::glyph_rows_drawn;

bool is_png(const Bytes& b) { return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

// Weighted brightness times 1000, so the test stays in integers: grey 127 gives 127000 and is ink,
// grey 128 gives 128000 and is paper.
bool ink(const Rgb& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2] < 128 * 1000; }

bool drawn_byte(int b) { return b >= 0x20 && b != 0x7F; }

}  // namespace

BitmapFont read_font_sheet(const Image& sheet, const std::string& name, CodePage page) {
    int pitch_x = cell_width, pitch_y = cell_height, origin = 0;
    if (sheet.width == grid_sheet_width && sheet.height == grid_sheet_height) {
        // Sixteen cells of 8 + 1 and of 12 + 1 pixels plus the first line make 145 x 209; origin
        // steps over that first line.
        pitch_x = cell_width + 1, pitch_y = cell_height + 1, origin = 1;
    } else if (sheet.width != sheet_width || sheet.height != sheet_height) {
        throw KitError(name +
                       ": a font sheet is 16 x 16 cells of 8 x 12 pixels: 128 x 192, or 145 x 209 with a grid; "
                       "this picture is " +
                       std::to_string(sheet.width) + " x " + std::to_string(sheet.height));
    }
    BitmapFont font;
    font.format = "PNG sheet";
    font.width = cell_width;
    font.height = cell_height;
    font.has_unicode = true;
    for (int b = 0; b < 256; ++b) {
        BitmapGlyph g;
        g.code = b;
        if (drawn_byte(b)) g.unicode = {to_unicode(page, uint8_t(b))};
        // Byte 41h is column 1, row 4: with the grid its cell starts at x = 1 + 1 * 9 = 10, y = 1
        // + 4 * 13 = 53.
        const int x0 = origin + (b % sheet_cells) * pitch_x, y0 = origin + (b / sheet_cells) * pitch_y;
        for (int y = 0; y < cell_height; ++y) {
            uint8_t row = 0;
            for (int x = 0; x < cell_width; ++x)
                if (ink(sheet.at(x0 + x, y0 + y))) row |= uint8_t(0x80 >> x);
            g.rows.push_back(row);
        }
        // An empty cell is a glyph not drawn yet (reported as missing), but for the blanks.
        const bool blank = b == ' ' || b == 0xFF;
        // A glyph without characters cannot be found by make_magazine_font, so the next source
        // gets its turn. The space and FFh keep theirs, as their emptiness is meant.
        if (!blank && std::all_of(g.rows.begin(), g.rows.end(), [](uint8_t r) { return r == 0; })) g.unicode.clear();
        font.glyphs.push_back(std::move(g));
    }
    return font;
}

BitmapFont read_font_source(const Bytes& file, const std::string& name, CodePage page) {
    if (is_png(file)) return read_font_sheet(decode_png(file, name), name, page);
    return read_bitmap_font(file, name);
}

const char32_t polish_letters[19] = U"ĄĆĘŁŃÓŚŹŻąćęłńóśźż";
const char* const polish_console_font = "/usr/share/consolefonts/lat2-12.psf.gz";

std::string MagazineFont::polish_warning() const {
    if (missing_polish.empty()) return {};
    std::string letters;
    // Goes through polish_letters rather than missing_polish, so the letters are listed capitals
    // first and not in byte order.
    for (char32_t c : std::u32string_view(polish_letters))
        if (missing_polish.find(c) != std::u32string::npos) letters += (letters.empty() ? "" : " ") + encode_utf8(c);
    return "no glyph for " + std::to_string(missing_polish.size()) + " of the 18 Polish letters (" + letters +
           "): console-data's " + polish_console_font + " has them all: 'vorxkit font --encoding ISO-8859-2 " +
           polish_console_font + " YOUR-FONT fnt.fnt' takes them from it";
}

MagazineFont make_magazine_font(const std::vector<std::pair<std::string, BitmapFont>>& sources, CodePage page) {
    // Each source's glyphs by character, the first glyph of a character winning.
    std::vector<std::map<char32_t, const BitmapGlyph*>> by_character(sources.size());
    for (size_t s = 0; s < sources.size(); ++s) {
        const auto& [name, font] = sources[s];
        if (font.width != cell_width || font.height != cell_height)
            throw KitError(name + ": glyphs of " + std::to_string(font.width) + " x " + std::to_string(font.height) +
                           " pixels; the magazine's font is 8 x 12");
        if (!font.has_unicode)
            throw KitError(name +
                           ": its glyphs carry no Unicode table: give --encoding with the character set "
                           "they are in (such as ISO-8859-2)");
        // emplace leaves an existing key alone, which is what lets the first glyph win. The
        // pointers lead into sources, so the fonts must stay put while the maps are in use.
        for (const BitmapGlyph& g : font.glyphs)
            for (char32_t c : g.unicode) by_character[s].emplace(c, &g);
    }
    MagazineFont out;
    out.entry.assign(f::font_bytes, 0);
    for (int b = 0; b < 256; ++b) {
        if (!drawn_byte(b)) continue;
        const char32_t c = to_unicode(page, uint8_t(b));
        const BitmapGlyph* found = nullptr;
        // The order of sources is their priority. A source that lacks the no-break space offers
        // its plain space before the next source is asked.
        for (size_t s = 0; s < sources.size() && !found; ++s) {
            auto it = by_character[s].find(c);
            if (it == by_character[s].end() && c == 0x00A0) it = by_character[s].find(U' ');  // no-break space
            if (it != by_character[s].end()) found = it->second;
        }
        if (!found) {
            char byte[16];
            std::snprintf(byte, sizeof byte, " (byte %02Xh)", b);
            out.missing.push_back(describe_character(c) + byte);
            if (std::u32string_view(polish_letters).find(c) != std::u32string_view::npos) out.missing_polish += c;
            continue;
        }
        // Row r of byte 41h lands at 65 * 16 + r = 1040 + r. Bytes 12 to 15 of a glyph stay zero,
        // and so do rows the source glyph does not have.
        for (int r = 0; r < cell_height && size_t(r) < found->rows.size(); ++r)
            out.entry[size_t(b) * f::glyph_bytes + size_t(r)] = found->rows[size_t(r)];
    }
    return out;
}

Image font_to_sheet(const Bytes& entry) {
    if (entry.size() != f::font_bytes)
        throw KitError(std::to_string(entry.size()) + " bytes: a font entry is 4096 (256 glyphs of 16 bytes)");
    Image im;
    im.width = grid_sheet_width;
    im.height = grid_sheet_height;
    im.indexed = true;
    im.palette = {{255, 255, 255}, {0, 0, 0}, {200, 208, 224}};  // paper, ink, grid
    im.indices.assign(size_t(im.width) * size_t(im.height), 0);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (x % (cell_width + 1) == 0 || y % (cell_height + 1) == 0) im.indices[size_t(y * im.width + x)] = 2;
    // Control codes are drawn too, but not rows 12 to 15. When the sheet is read back the control
    // codes get no characters, so make_magazine_font leaves them empty.
    for (int b = 0; b < 256; ++b)
        for (int r = 0; r < cell_height; ++r)
            for (int x = 0; x < cell_width; ++x)
                if ((entry[size_t(b) * f::glyph_bytes + size_t(r)] >> (7 - x)) & 1) {
                    const int px = 1 + (b % sheet_cells) * (cell_width + 1) + x;
                    const int py = 1 + (b / sheet_cells) * (cell_height + 1) + r;
                    im.indices[size_t(py * im.width + px)] = 1;
                }
    for (uint8_t i : im.indices) im.pixels.push_back(im.palette[i]);
    return im;
}

}  // namespace kit
