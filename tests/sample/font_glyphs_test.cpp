// The accented capitals of the sample's and the template's fonts stand as tall as the capitals
// they are made on, their accents above them within the cell's 12 rows.
#include <gtest/gtest.h>

#include "common/cp852.h"
#include "common/magazine_format.h"
#include "kit/magazine/new_magazine.h"
#include "support/run_vorxkit.h"

namespace {

using namespace test_support;

// The rows of a glyph that hold ink, as a bit set (bit r for row r).
unsigned inked_rows(const Bytes& font, char32_t c) {
    const size_t at = size_t(*kit::unicode_to_cp852(c)) * vorx::format::glyph_bytes;
    unsigned rows = 0;
    for (int r = 0; r < vorx::format::glyph_rows_drawn; ++r)
        if (font[at + size_t(r)]) rows |= 1u << r;
    return rows;
}

Bytes glyph(const Bytes& font, char32_t c) {
    const auto at = font.begin() + long(size_t(*kit::unicode_to_cp852(c)) * vorx::format::glyph_bytes);
    return Bytes(at, at + vorx::format::glyph_rows_drawn);
}

void expect_full_height_capitals(const Bytes& font, const std::string& which) {
    ASSERT_EQ(font.size(), vorx::format::font_bytes) << which;
    struct Pair {
        char32_t accented, base;
        unsigned accent_rows;  // beside the base letter's
    };
    const Pair pairs[] = {
        {U'Ć', U'C', 1u << 0}, {U'Ś', U'S', 1u << 0}, {U'Ń', U'N', 1u << 0}, {U'Ó', U'O', 1u << 0},
        {U'Ź', U'Z', 1u << 0}, {U'Ż', U'Z', 1u << 0}, {U'Ę', U'E', 3u << 9}, {U'Ą', U'A', 3u << 9},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(which + ": " + kit::encode_utf8(p.accented));
        const unsigned base = inked_rows(font, p.base);
        EXPECT_EQ(base, 0x1FEu);  // the capitals' rows 1 to 8
        EXPECT_EQ(inked_rows(font, p.accented), base | p.accent_rows);
        // The body is the base letter's, but for the top row where an acute comes down to it.
        const Bytes a = glyph(font, p.accented), b = glyph(font, p.base);
        for (int r = 2; r <= 8; ++r) EXPECT_EQ(a[size_t(r)], b[size_t(r)]) << "row " << r;
    }
}

TEST(FontGlyphs, TheSamplesAccentedCapitalsAreFullHeight) {
    expect_full_height_capitals(kit::read_file(build_dir() / "sample-src/fnt.fnt"), "the sample's font");
}

TEST(FontGlyphs, TheTemplatesAccentedCapitalsAreTheSamples) {
    Bytes font;
    for (const kit::SourceFile& f : kit::new_magazine_files())
        if (f.name == "fnt.fnt") font = f.bytes;
    expect_full_height_capitals(font, "the template's font");
    const Bytes sample = kit::read_file(build_dir() / "sample-src/fnt.fnt");
    for (char32_t c : std::u32string(U"ĆŚŃÓŹŻĘ■")) EXPECT_EQ(glyph(font, c), glyph(sample, c)) << kit::encode_utf8(c);
}

}  // namespace
