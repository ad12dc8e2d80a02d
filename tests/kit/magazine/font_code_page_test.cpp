// A font's glyphs moved between code page 852 and Mazovia: the template's font, every drawn
// glyph kept where the other code page has its character.
#include <gtest/gtest.h>

#include "common/code_page.h"
#include "common/cp852.h"
#include "kit/magazine/font_code_page.h"
#include "kit/magazine/new_magazine.h"

namespace {

using kit::Bytes;
using vorx::CodePage;

Bytes template_font() {
    for (const kit::SourceFile& f : kit::new_magazine_files())
        if (f.name == "fnt.fnt") return f.bytes;
    return {};
}

Bytes glyph(const Bytes& font, uint8_t b) { return Bytes(font.begin() + 16 * b, font.begin() + 16 * b + 16); }

TEST(FontCodePage, TheTemplatesGlyphsMoveToMazoviaAndBack) {
    const Bytes font = template_font();
    ASSERT_EQ(font.size(), 4096u);
    const kit::FontMove to_mazovia = kit::move_font_glyphs(font, CodePage::cp852, CodePage::mazovia);
    // Every Polish letter, the full-height capitals among them, at its Mazovia place.
    for (char32_t letter : std::u32string(U"ĄĆĘŁŃÓŚŹŻąćęłńóśźż")) {
        const uint8_t from = *vorx::from_unicode(CodePage::cp852, letter),
                      to = *vorx::from_unicode(CodePage::mazovia, letter);
        ASSERT_TRUE(kit::glyph_drawn(font, from));
        EXPECT_EQ(glyph(to_mazovia.entry, to), glyph(font, from)) << vorx::encode_utf8(letter);
    }
    EXPECT_EQ(Bytes(to_mazovia.entry.begin(), to_mazovia.entry.begin() + 2048),
              Bytes(font.begin(), font.begin() + 2048));
    EXPECT_GE(to_mazovia.moved, 17u);  // the Polish letters but ó, A2h in both
    // Mazovia's Greek the template never drew; 852's Ă has no place in Mazovia.
    EXPECT_NE(to_mazovia.not_drawn.find(U'α'), std::u32string::npos);
    EXPECT_NE(to_mazovia.left_behind.find(U'Ă'), std::u32string::npos);
    EXPECT_EQ(to_mazovia.not_drawn.find(U'ą'), std::u32string::npos);

    // Back again: every glyph whose character both code pages have is where it was.
    const kit::FontMove back = kit::move_font_glyphs(to_mazovia.entry, CodePage::mazovia, CodePage::cp852);
    for (int b = 0; b < 256; ++b) {
        const char32_t c = vorx::to_unicode(CodePage::cp852, uint8_t(b));
        if (!vorx::from_unicode(CodePage::mazovia, c)) continue;
        EXPECT_EQ(glyph(back.entry, uint8_t(b)), glyph(font, uint8_t(b))) << b;
    }
}

TEST(FontCodePage, TheCharactersATextUsesWithoutAGlyph) {
    const Bytes font = kit::move_font_glyphs(template_font(), CodePage::cp852, CodePage::mazovia).entry;
    const std::set<uint8_t> used = {'A',
                                    ' ',
                                    0xFF,
                                    *vorx::from_unicode(CodePage::mazovia, U'ż'),
                                    *vorx::from_unicode(CodePage::mazovia, U'α'),
                                    *vorx::from_unicode(CodePage::mazovia, U'½')};
    EXPECT_EQ(kit::characters_without_glyph(font, CodePage::mazovia, used), U"½α");
    EXPECT_EQ(kit::character_list(U"½α"), "U+00BD '½', U+03B1 'α'");
    EXPECT_THROW(kit::move_font_glyphs(Bytes(100), CodePage::cp852, CodePage::mazovia), kit::KitError);
}

}  // namespace
