// vorxkit palette and vorxkit font --code-page on a font entry, run as an editor runs them.
#include <gtest/gtest.h>

#include "common/code_page.h"
#include "kit/formats/colour_reduction.h"
#include "kit/formats/pictures.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/font_code_page.h"
#include "kit/magazine/new_magazine.h"
#include "support/files.h"
#include "support/run_vorxkit.h"
#include "support/temp_dir.h"

namespace {

using kit::Bytes;
using test_support::KitRun;
using test_support::TempDir;
using test_support::vorxkit;

TEST(PaletteCommand, ProposesColoursForAPictureKeepingTheScreens) {
    TempDir dir("vorx-palette");
    // A picture of reds and oranges, of many colours.
    std::vector<uint8_t> indices;
    std::vector<kit::Rgb> colours;
    for (int i = 0; i < 256; ++i) colours.push_back({uint8_t(128 + i / 2), uint8_t(i / 3), uint8_t(i / 8)});
    for (int i = 0; i < 100 * 80; ++i) indices.push_back(uint8_t(i % 256));
    test_support::write_bytes(dir / "red.png", kit::encode_png_indexed(100, 80, indices, colours));
    const KitRun r = vorxkit({"palette", (dir / "red.png").string(), (dir / "palette.txt").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("palette.txt: 16 colours, 8 of them chosen for"), std::string::npos) << r.out;
    // The list reads as a palette; the reserved entries are the template's, the others red.
    const kit::Palette16 proposed = kit::read_palette_source(dir / "palette.txt");
    const kit::Palette16 kept = kit::template_palette();
    for (size_t e = 0; e < 16; ++e) {
        if (kit::is_reserved_entry(e)) {
            EXPECT_EQ(proposed[e], e == 1 ? kit::text_colour : kept[e]) << e;
        } else {
            EXPECT_GT(proposed[e][0], proposed[e][2]) << e;
        }
    }
    // To standard output without a target; a missing picture is named.
    const KitRun out = vorxkit({"palette", (dir / "red.png").string()});
    EXPECT_NE(out.out.find("# 15: the mouse pointer (kept)"), std::string::npos) << out.out;
    EXPECT_EQ(vorxkit({"palette"}).exit_code, 64);
    const KitRun missing = vorxkit({"palette", (dir / "none.png").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("none.png"), std::string::npos) << missing.err;
}

TEST(FontCommand, MovesAFontEntrysGlyphsToTheOtherCodePage) {
    TempDir dir("vorx-font-move");
    Bytes font;
    for (const kit::SourceFile& f : kit::new_magazine_files())
        if (f.name == "fnt.fnt") font = f.bytes;
    test_support::write_bytes(dir / "fnt.fnt", font);
    const KitRun r = vorxkit({"font", "--code-page", "mazovia", (dir / "fnt.fnt").string(), (dir / "m.fnt").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("m.fnt: the glyphs moved from code page 852 to Mazovia, 17 of them to new places"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("warning: no glyph for"), std::string::npos) << r.err;
    EXPECT_EQ(test_support::read_bytes(dir / "m.fnt"),
              kit::move_font_glyphs(font, vorx::CodePage::cp852, vorx::CodePage::mazovia).entry);
    // Back with --from; the glyphs of characters both code pages have are where they were.
    const KitRun back = vorxkit({"font", "--code-page", "852", "--from", "mazovia", (dir / "m.fnt").string()});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    const Bytes moved_back = test_support::read_bytes(dir / "m.fnt");
    for (char32_t c : std::u32string(U"ĄĆĘŁŃÓŚŹŻąćęłńóśźżüé")) {
        const size_t b = *vorx::from_unicode(vorx::CodePage::cp852, c);
        EXPECT_EQ(Bytes(moved_back.begin() + long(16 * b), moved_back.begin() + long(16 * b + 16)),
                  Bytes(font.begin() + long(16 * b), font.begin() + long(16 * b + 16)));
    }
    // Into the code page it is in already, or without --code-page: said so.
    const KitRun same = vorxkit({"font", "--code-page", "852", (dir / "fnt.fnt").string()});
    EXPECT_EQ(same.exit_code, 1);
    EXPECT_NE(same.err.find("already in code page 852"), std::string::npos) << same.err;
    EXPECT_EQ(vorxkit({"font", (dir / "fnt.fnt").string()}).exit_code, 64);
}

}  // namespace
