// The text a host reads off the screen: on the sample magazine, screen by screen, against the
// lines the magazine holds; and the glyph matching on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/code_page.h"
#include "host/shared/screen_text.h"
#include "kit/formats/archive_writer.h"
#include "program/shell/shell.h"
#include "support/harness.h"
#include "support/magazine_text.h"

namespace {

namespace fs = std::filesystem;
using magazine_text::facing_pages;
using magazine_text::joined;

// The sample magazine in a folder of the test's own (the setup dialog may write vorx.cfg).
struct SampleCopy : harness::TempDir {
    SampleCopy() : harness::TempDir("vorx-text") {
        for (const char* name : {"vorx.AVD", "vorx.cfg"})
            fs::copy_file(test_support::sample_dir() / name, path() / name);
    }
};

std::map<std::string, std::string> texts_of(const std::string& script) {
    SampleCopy sample;
    harness::Run run;
    run.options.directory = sample.path().string();
    run.options.sound = false;
    run.options.player = false;
    run.steps = harness::steps(script);
    run.start(&vorx::program_main);
    return run.texts;
}

TEST(ScreenText, EachScreenShowsTheLinesTheMagazineHolds) {
    const magazine_text::Magazine sample(test_support::sample_dir());
    const vorx::Bytes contents = sample.contents();
    const vorx::Bytes article = sample.article(7);  // under the bar at the start
    const std::string setup_question = "Chcesz namieszac w setupie czy nie (t/n)?\n";
    struct Case {
        const char* name;
        std::string script;
        std::string text;
    } cases[] = {
        {"the setup question", "idle\ntext t\n", setup_question},
        {"the setup's first menu", "idle\npress t\nidle\ntext t\n",
         setup_question + "Machnij no setup jaki masz.\n\n\nMuzyka:\n0 - Cisza stereo\n1 - KurVax w rapecie 1\n"
                          "2 - KurVax w rapecie 2\n3 - Sound Blaster bardzo kichowaty\n4 - PC Sriker\n"
                          "5 - Sound Blaster kichowaty ( stereo )\n6 - GUwnuS\n"},
        {"the titles", "idle\npress n\nwait 100\ntext t\n", ""},
        {"the contents", "idle\npress n\nidle\ntext t\n", joined(facing_pages(contents, 0))},
        {"the contents with the pointer over a title", "idle\npress n\nidle\nmouse 60 88\nidle\ntext t\n",
         joined(facing_pages(contents, 0))},
        {"the contents after a turn", "idle\npress n\nidle\npress right\nidle\npress right\nidle\ntext t\n",
         joined(facing_pages(contents, 1))},
        {"the contents after two turns",
         "idle\npress n\nidle\npress right\nidle\npress right\nidle\npress right\nidle\npress right\nidle\ntext t\n",
         joined(facing_pages(contents, 2))},
        {"an article's first pages", "idle\npress n\nidle\npress enter\nidle\ntext t\n",
         joined(facing_pages(article, 0))},
        {"an article's later pages",
         "idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\ntext t\n",
         joined(facing_pages(article, 2))},
        {"the contents again", "idle\npress n\nidle\npress enter\nidle\npress esc\nidle\ntext t\n",
         joined(facing_pages(contents, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts_of(c.script)["t"], c.text);
    }
}

TEST(ScreenText, AnArticleShowsPolishLettersAndItsPagesInOrder) {
    // The checks above compare with the magazine; this one says what that means on one screen.
    const std::string text = texts_of("idle\npress n\nidle\npress enter\nidle\ntext t\n")["t"];
    EXPECT_EQ(text.substr(0, text.find('\n')), "JAK CZYTAĆ MAGAZYN");
    EXPECT_NE(text.find("Nagłówków działów i pustych wierszy\nnie da się otworzyć."), std::string::npos) << text;
}

// A font of a few glyphs: 'I' a bar, 'L' a bar and a foot, 'i' drawn as 'I' is.
host::ReaderFont small_font() {
    host::ReaderFont font;
    for (size_t r = 2; r < 10; ++r) font.glyphs['I'][r] = font.glyphs['L'][r] = font.glyphs['i'][r] = 0x18;
    font.glyphs['L'][9] = 0x1F;
    font.glyphs[0xC4][5] = 0xFF;  // a line across
    font.glyphs[0x05] = font.glyphs[0xC4];
    return font;
}

TEST(GlyphMatcher, ExactCellsAndLookAlikes) {
    host::GlyphMatcher m(small_font());
    const std::array<uint8_t, 12> none{};
    EXPECT_EQ(m.match(small_font().glyphs['L'], none), 'L');
    EXPECT_EQ(m.match(small_font().glyphs['I'], none), 'I');    // before 'i', its look-alike
    EXPECT_EQ(m.match(none, none), ' ');                        // blank: the space, of all blank glyphs
    EXPECT_EQ(m.match(small_font().glyphs[0xC4], none), 0xC4);  // the upper half before control codes
}

TEST(GlyphMatcher, CoveredOrSpeckledCellsFindTheNearestGlyph) {
    host::GlyphMatcher m(small_font());
    std::array<uint8_t, 12> ink = small_font().glyphs['L'], covered{};
    // The pointer over the upper rows of an 'L': what shows of it is still an 'L'.
    for (size_t r = 0; r < 7; ++r) {
        ink[r] = 0;
        covered[r] = 0xFF;
    }
    EXPECT_EQ(m.match(ink, covered), 'L');
    // A picture's pixel in the text's colour beside an 'I'.
    ink = small_font().glyphs['I'];
    ink[0] |= 0x80;
    EXPECT_EQ(m.match(ink, {}), 'I');
}

TEST(ScreenText, TheTextScreenIsReadFromItsCharacterBuffer) {
    machine::TextScreen screen;
    const std::string row0 = "Wybierz kolor ekranu:", row2 = "1 - g\xA2wienkowy";
    for (size_t i = 0; i < row0.size(); ++i) screen.cells[2 * i] = uint8_t(row0[i]);
    for (size_t i = 0; i < row2.size(); ++i) screen.cells[2 * (160 + i)] = uint8_t(row2[i]);
    screen.cells[2 * 800] = 0x07;  // row 10: a control byte shows as a space
    screen.cells[2 * 801] = 'x';
    screen.cells[2 * 802] = 0x7F;  // and byte 127 as the house the font draws, as the export shows it
    EXPECT_EQ(host::text_screen_lines(screen), (std::vector<std::string>{"Wybierz kolor ekranu:", "", "1 - gówienkowy",
                                                                         "", "", "", "", "", "", "", " x⌂"}));
}

TEST(ScreenText, ABlackScreenAndAPictureOfAnotherSizeShowNoText) {
    host::ReaderFont font = small_font();
    host::GlyphMatcher m(font);
    machine::Picture p;
    p.width = 640;
    p.height = 350;
    p.pixels.assign(640 * 350, 0);
    p.palettes.resize(1);
    for (int r = 0; r < 12; ++r)
        for (int x = 0; x < 8; ++x)
            if (font.glyphs['L'][size_t(r)] & (0x80 >> x)) p.pixels[size_t(36 + r) * 640 + size_t(8 + x)] = 1;
    EXPECT_TRUE(host::page_lines(p, m).empty());  // every colour black: nothing shows
    p.palettes[0].rgb[3] = 200;                   // colour 1 lit
    EXPECT_EQ(host::page_lines(p, m), std::vector<std::string>{"L"});
    p.width = 320;
    p.height = 200;
    EXPECT_TRUE(host::page_lines(p, m).empty());
}

}  // namespace

namespace {

TEST(ScreenText, AMagazineInMazoviaIsReadInMazovia) {
    vorx::Bytes font(4096, 0);
    const uint8_t a_ogonek = *vorx::from_unicode(vorx::CodePage::mazovia, U'ą');
    for (size_t r = 3; r < 9; ++r) font[16 * a_ogonek + r] = 0x3C;  // a glyph of its own
    for (const bool mazovia : {false, true}) {
        SCOPED_TRACE(mazovia);
        std::vector<kit::Entry> entries = {{"fnt.fnt", font}};
        if (mazovia) entries.push_back({vorx::code_page_entry, vorx::code_page_entry_bytes(vorx::CodePage::mazovia)});
        std::optional<host::ReaderFont> read = host::font_from_archive(kit::build_archive(entries));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->code_page, mazovia ? vorx::CodePage::mazovia : vorx::CodePage::cp852);
        machine::Picture p;
        p.width = 640;
        p.height = 350;
        p.pixels.assign(640 * 350, 0);
        p.palettes.resize(1);
        p.palettes[0].rgb[3] = 200;
        for (size_t r = 0; r < 12; ++r)
            for (int x = 0; x < 8; ++x)
                if (read->glyphs[a_ogonek][r] & (0x80 >> x)) p.pixels[(36 + r) * 640 + size_t(8 + x)] = 1;
        const std::string shown = vorx::encode_utf8(vorx::to_unicode(read->code_page, a_ogonek));
        EXPECT_EQ(host::page_lines(p, host::GlyphMatcher(*read)), std::vector<std::string>{shown});
        if (mazovia) {
            EXPECT_EQ(shown, "ą");
        }
    }
}

}  // namespace

namespace {

// The language of the texts, for reading them aloud: the first line of the archive's
// language.txt (the build writes the magazine's tag there), Polish without one or for a line that
// is no tag.
TEST(ScreenText, TheMagazinesLanguageIsTheFirstLineOfItsLanguageEntry) {
    struct Case {
        const char* entry;  // nullptr: no entry
        const char* language;
    } cases[] = {
        {nullptr, "pl"}, {"en\r\n", "en"}, {"en-GB\r\nARTICLE1.TXT pl\r\n", "en-GB"},
        {"x\r\n", "pl"}, {"\r\n", "pl"},   {"1a\r\n", "pl"},
    };
    for (const Case& c : cases) {
        std::vector<kit::Entry> entries = {{"fnt.fnt", vorx::Bytes(4096, 0)}};
        if (c.entry) entries.push_back({"language.txt", vorx::Bytes(c.entry, c.entry + std::strlen(c.entry))});
        std::optional<host::ReaderFont> read = host::font_from_archive(kit::build_archive(entries));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->language, c.language) << (c.entry ? c.entry : "no entry");
        EXPECT_EQ(host::GlyphMatcher(*read).language(), c.language);
    }
}

}  // namespace

namespace {

// By page: the two pages of a spread apart, each without its trailing empty lines, and together
// the lines of the screen.
TEST(ScreenText, TheReadingScreensPagesStandApart) {
    SampleCopy sample;
    harness::Run run;
    run.options.directory = sample.path().string();
    run.options.sound = false;
    run.options.player = false;
    run.steps = harness::steps(
        "idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\nshot s\ntext t\n");
    run.start(&vorx::program_main);
    auto font = host::magazine_font(sample.path().string(), nullptr);
    ASSERT_TRUE(font);
    const host::GlyphMatcher glyphs(*font);
    const auto pages = host::reading_pages(run.shots["s"], glyphs);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_FALSE(pages[0].empty());
    ASSERT_FALSE(pages[1].empty());
    EXPECT_EQ(pages[0].back(), "Prawy przycisk zamyka artykuł.");
    EXPECT_EQ(pages[1].front(), "ZNACZKI NA DOLE");
    std::vector<std::string> both = pages[0];
    both.insert(both.end(), pages[1].begin(), pages[1].end());
    EXPECT_EQ(host::page_lines(run.shots["s"], glyphs), both);
    EXPECT_EQ(host::text_of_lines(both), run.texts["t"]);
}

}  // namespace
