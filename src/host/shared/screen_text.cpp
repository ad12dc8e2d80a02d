/*
 * Turns a picture or a text buffer into UTF-8 lines. screen_lines() picks the route by video mode:
 * the text buffer is decoded byte by byte, while a picture goes through page_lines() to
 * page_line(), which builds two bit masks for each cell, ink and covered pixels, and asks the
 * GlyphMatcher for the character byte. The matcher is built beforehand from a font in the
 * magazine's archive; without one a picture gives no lines. Both routes end in add_page(), which
 * drops a page's trailing empty lines.
 */
#include "host/shared/screen_text.h"

#include <algorithm>
#include <bit>

#include "common/archive_reader.h"
#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/cp852.h"
#include "common/failure.h"
#include "common/reading_screen.h"

namespace host {

namespace {

namespace screen = vorx::screen;

// As the export's pages show the byte (common/code_page.h: 127 as ⌂), but the control bytes,
// which read as spaces.
std::string decode(uint8_t byte, vorx::CodePage page = vorx::CodePage::cp852) {
    if (byte < 32) return " ";
    return vorx::encode_utf8(vorx::shown_character(page, byte));
}

// A page's lines without its trailing empty ones, after those already in `out`.
void add_page(std::vector<std::string>& out, std::vector<std::string> page) {
    while (!page.empty() && page.back().empty()) page.pop_back();
    out.insert(out.end(), page.begin(), page.end());
}

// A picture with no palettes at all counts as black too, since no component other than 0 is found.
bool all_black(const machine::Picture& picture) {
    for (const machine::Picture::Palette& palette : picture.palettes)
        for (int i = 0; i < 16 * 3; ++i)
            if (palette.rgb[size_t(i)] != 0) return false;
    return true;
}

}  // namespace

std::optional<ReaderFont> font_from_archive(const std::vector<uint8_t>& archive) {
    try {
        vorx::ArchiveReader reader = vorx::ArchiveReader::in_memory(archive);
        const vorx::DirectoryRecord* entry = reader.find("FNT.FNT");
        if (!entry) return std::nullopt;
        vorx::Bytes bytes = reader.read(*entry, 4096);
        // 256 glyphs of 16 bytes make 4096; with fewer the copy below would read past the end.
        if (bytes.size() < 4096) return std::nullopt;
        ReaderFont font;
        // Of each glyph's 16 bytes the first 12 are kept: glyph 65 comes from bytes 1040 to 1051.
        for (size_t g = 0; g < 256; ++g)
            std::copy_n(bytes.begin() + std::ptrdiff_t(16 * g), 12, font.glyphs[g].begin());
        // Caught apart from the outer handler, which would throw away the glyphs already read.
        try {
            font.code_page = vorx::read_code_page(reader);
        } catch (const vorx::Failure&) {
            // A code page the kit does not know: the text is read as 852, the reader's own.
        }
        return font;
    } catch (const vorx::Failure&) {
        return std::nullopt;
    }
}

std::optional<ReaderFont> magazine_font(const std::string& folder, const machine::PackedFiles* packed) {
    machine::FileBytes archive = machine::read_magazine_file(folder, packed, "VORX.AVD", machine::memory_file_limit);
    if (!archive) return std::nullopt;
    return font_from_archive(*archive);
}

GlyphMatcher::GlyphMatcher(const ReaderFont& font) : font_(font) {
    size_t n = 0;
    for (int c = 0x20; c < 0x7F; ++c) preference_[n++] = uint8_t(c);
    for (int c = 0x80; c < 0x100; ++c) preference_[n++] = uint8_t(c);
    preference_[n++] = 0x7F;
    for (int c = 0; c < 0x20; ++c) preference_[n++] = uint8_t(c);
    // Only the first code of each distinct shape is entered, so a shared shape answers with its
    // most preferred code: if 0x00 and 0x20 are both blank, 0x20 is kept.
    for (uint8_t code : preference_) {
        const auto& rows = font_.glyphs[code];
        if (std::none_of(exact_.begin(), exact_.end(), [&](const auto& e) { return e.first == rows; }))
            exact_.emplace_back(rows, code);
    }
    // match() finds its entry by binary search, which needs this order. The rows are unique, so
    // the code beside them never decides it.
    std::sort(exact_.begin(), exact_.end());
}

uint8_t GlyphMatcher::match(const std::array<uint8_t, 12>& ink, const std::array<uint8_t, 12>& unknown) const {
    // The exact table serves only a cell with nothing drawn over it: with pixels hidden, the ink
    // left could equal the shape of another character.
    if (std::all_of(unknown.begin(), unknown.end(), [](uint8_t b) { return b == 0; })) {
        auto it = std::lower_bound(exact_.begin(), exact_.end(), ink,
                                   [](const auto& e, const std::array<uint8_t, 12>& rows) { return e.first < rows; });
        if (it != exact_.end() && it->first == ink) return it->second;
    }
    // The nearest glyph: a stroke the cell lacks counts twice what an ink pixel too many does
    // (a picture under the text may add ink; nothing takes a stroke away but what covers it).
    int best_cost = 1 << 30;
    uint8_t best = ' ';
    // A glyph with 3 pixels missing from the cell and 1 ink pixel too many beside it costs 2 * 3 +
    // 1 = 7. Glyph pixels that are covered cost nothing.
    for (uint8_t code : preference_) {
        const auto& g = font_.glyphs[code];
        int cost = 0;
        for (size_t r = 0; r < 12; ++r)
            cost += 2 * std::popcount(unsigned(g[r] & ~ink[r] & ~unknown[r] & 0xFF)) +
                    std::popcount(unsigned(ink[r] & ~g[r] & 0xFF));
        // Strictly less, so that on equal costs the code earlier in preference_ stands.
        if (cost < best_cost) {
            best_cost = cost;
            best = code;
        }
    }
    return best;
}

std::vector<std::string> text_screen_lines(const machine::TextScreen& screen) {
    std::vector<std::string> page;
    for (int row = 0; row < machine::TextScreen::rows; ++row) {
        std::string line;
        // A cell is two bytes, the character first and its attribute after it, which is skipped:
        // row 1, column 2 is read at 2 * (80 + 2) = 164.
        for (int column = 0; column < machine::TextScreen::columns; ++column)
            line += decode(screen.cells[size_t(2 * (row * machine::TextScreen::columns + column))]);
        page.push_back(std::string(vorx::trim_end(line, " ")));
    }
    std::vector<std::string> out;
    add_page(out, std::move(page));
    return out;
}

// The pixel count is checked along with the dimensions because callers index the pixels by row and
// column without a further check.
bool is_reading_screen(const machine::Picture& picture) {
    return picture.width == screen::width && picture.height == screen::height &&
           picture.pixels.size() == size_t(screen::width) * size_t(screen::height);
}

std::string page_line(const machine::Picture& picture, const GlyphMatcher& glyphs, int side, int line) {
    if (!is_reading_screen(picture) || side < 0 || side > 1 || line < 0 || line >= screen::lines_per_page) return {};
    const int top = screen::first_text_line + screen::cell_height * line;
    std::string text;
    for (int j = 0; j < screen::characters_per_line; ++j) {
        const int left = screen::page_width * side + screen::text_left + screen::cell_width * j;
        std::array<uint8_t, 12> ink{}, unknown{};
        for (int r = 0; r < screen::cell_height; ++r) {
            const uint8_t* row = &picture.pixels[size_t(top + r) * size_t(screen::width) + size_t(left)];
            for (int x = 0; x < screen::cell_width; ++x) {
                // The leftmost pixel goes to bit 7 as in the font's rows, so masks and glyphs
                // compare directly; pixel 2 sets 0x20.
                if (row[x] == screen::text_colour) ink[size_t(r)] |= uint8_t(0x80 >> x);
                if (row[x] == screen::pointer_colour) unknown[size_t(r)] |= uint8_t(0x80 >> x);
            }
        }
        text += decode(glyphs.match(ink, unknown), glyphs.code_page());
    }
    // Leading blanks stay; PlaceWatch::rest() removes them itself where it wants a title.
    return std::string(vorx::trim_end(text, " "));
}

std::vector<std::string> page_lines(const machine::Picture& picture, const GlyphMatcher& glyphs) {
    std::vector<std::string> out;
    // page_line() looks at colour indices alone and would still read text that a black palette
    // hides, so such a screen is turned away here.
    if (!is_reading_screen(picture) || all_black(picture)) return out;
    for (int side = 0; side < 2; ++side) {
        std::vector<std::string> page;
        for (int i = 0; i < screen::lines_per_page; ++i) page.push_back(page_line(picture, glyphs, side, i));
        // Each page is trimmed before it is added, so the right page's first line follows directly
        // on the left's last one that is not empty, and the result does not tell where the left
        // page ended.
        add_page(out, std::move(page));
    }
    return out;
}

std::vector<std::string> screen_lines(machine::Machine& machine, const GlyphMatcher* glyphs) {
    switch (machine::video_mode(machine)) {
    case 0x03:
        return text_screen_lines(machine::text_screen(machine));
    case 0x10:
        if (glyphs) return page_lines(machine::picture(machine), *glyphs);
        return {};
    default:
        return {};
    }
}

std::string text_of_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace host
