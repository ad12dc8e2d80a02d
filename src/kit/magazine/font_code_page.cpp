/*
 * Rearranges a font entry between two code pages and tells which characters of a page have no
 * drawn glyph. Both jobs rest on glyph_drawn, which looks for ink, and on needs_no_glyph, which
 * keeps blanks and control codes out of the lists.
 */
#include "kit/magazine/font_code_page.h"

#include <algorithm>

#include "common/code_page_moves.h"
#include "common/cp852.h"
#include "common/magazine_format.h"

namespace kit {

namespace {

constexpr size_t glyph_bytes = 16, drawn_rows = 12;

bool needs_no_glyph(char32_t c) { return c < 0x21 || c == 0x7F || c == 0xA0; }

}  // namespace

// Expects an entry of full length. Bytes 12 to 15 of a glyph do not count as ink, though
// move_font_glyphs copies them along.
bool glyph_drawn(const Bytes& entry, uint8_t b) {
    const auto first = entry.begin() + std::ptrdiff_t(size_t(b) * glyph_bytes);
    return std::any_of(first, first + std::ptrdiff_t(drawn_rows), [](uint8_t row) { return row != 0; });
}

FontMove move_font_glyphs(const Bytes& entry, CodePage from, CodePage to) {
    if (entry.size() != vorx::format::font_bytes)
        throw KitError("a font entry is 4096 bytes (256 glyphs of 16 bytes), this one is " +
                       std::to_string(entry.size()));
    FontMove move;
    // The upper half starts empty, so a glyph that moves or has no new place leaves nothing behind
    // at its old byte.
    move.entry.assign(entry.begin(), entry.begin() + 128 * glyph_bytes);
    move.entry.resize(entry.size(), 0);
    const vorx::ByteMoves there = vorx::byte_moves(from, to);
    const vorx::ByteMoves back = vorx::byte_moves(to, from);
    // One pass reads b in two ways: first as a byte of the new page, whose glyph is fetched
    // through back, then as a byte of the old page, whose glyph is lost when there has no place
    // for it.
    for (int b = 128; b < 256; ++b) {
        const char32_t c = to_unicode(to, uint8_t(b));
        const std::optional<uint8_t> source = back[size_t(b)];
        if (source && glyph_drawn(entry, *source)) {
            std::copy_n(entry.begin() + std::ptrdiff_t(*source * glyph_bytes), glyph_bytes,
                        move.entry.begin() + std::ptrdiff_t(b * glyph_bytes));
            if (*source != b) ++move.moved;
        } else if (!needs_no_glyph(c)) {
            move.not_drawn += c;
        }
        const char32_t left = to_unicode(from, uint8_t(b));
        if (!there[size_t(b)] && glyph_drawn(entry, uint8_t(b)) && !needs_no_glyph(left)) move.left_behind += left;
    }
    return move;
}

std::u32string characters_without_glyph(const Bytes& entry, CodePage page, const std::set<uint8_t>& used) {
    std::u32string missing;
    for (uint8_t b : used) {
        const char32_t c = to_unicode(page, b);
        if (!needs_no_glyph(c) && !glyph_drawn(entry, b)) missing += c;
    }
    return missing;
}

std::string character_list(const std::u32string& characters, size_t limit) {
    std::string s;
    for (size_t i = 0; i < characters.size() && i < limit; ++i)
        s += (i ? ", " : "") + describe_character(characters[i]);
    // With 14 characters and a limit of 12, twelve are named and " and 2 more" follows.
    if (characters.size() > limit) s += " and " + std::to_string(characters.size() - limit) + " more";
    return s;
}

}  // namespace kit
