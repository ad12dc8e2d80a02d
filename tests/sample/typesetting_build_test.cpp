// The manifest's typesetting, dithering and font code page, as an editor meets them: the lines
// an issue is built with, what the build says, and a Mazovia issue made from the template read
// in the reader.
#include <gtest/gtest.h>

#include <functional>

#include "common/archive_reader.h"
#include "common/code_page.h"
#include "kit/formats/article_text.h"
#include "kit/formats/png_image.h"
#include "sample/new_magazine.h"
#include "support/run_vorx.h"

namespace {

using namespace sample_test;
using test_support::KitRun;
using test_support::read_text;
using test_support::vorxkit;
using test_support::write_text;

// 36 characters, then a one-letter word that a plain wrap leaves at the line's end.
const std::string one_letter_text = "Ten tekst zajmuje trzydzieści sześć. i dalej idzie następna linia.\n";
// A line's end that falls in a long word.
const std::string long_word_text = "Mieszkańcy miasta spotkali konstantynopolitańczyka.\n";

// Reads first.txt back from the built archive and not from the source folder, so the lines are
// those the build broke. They are decoded with the code page the archive itself gives, which lets
// tests compare them with UTF-8 literals. The entry must exist, as the result of find is used
// unchecked.
std::vector<std::string> first_lines(const NewMagazine& m) {
    vorx::ArchiveReader archive = vorx::ArchiveReader::open(m.issue() / "vorx.AVD");
    const std::string text =
        kit::article_to_text(archive.read(*archive.find("first.txt")), vorx::read_code_page(archive));
    std::vector<std::string> lines;
    // Every line, the last included, must end in a newline, since pos moves to just past one.
    // "a\n\nb\n" gives "a", "" and "b", with no empty line at the end.
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// A page background running from the template's deep blue to its bright blue.
void write_gradient_background(const NewMagazine& m) {
    // The picture has 256 palette colours from (0, 0, 81) to (63, 85, 208), each a small step from
    // the one before, and every row is the same. Such a smooth run is what shows as bands when few
    // colours are left for it.
    std::vector<uint8_t> indices;
    std::vector<kit::Rgb> palette;
    for (int x = 0; x < 256; ++x) palette.push_back({uint8_t(x / 4), uint8_t(x / 3), uint8_t(81 + x / 2)});
    for (int y = 0; y < 219; ++y)
        for (int x = 0; x < 320; ++x) indices.push_back(uint8_t(x * 255 / 319));
    // x * 255 / 319 spreads the 256 indices over 320 columns: column 0 gets 0, column 160 gets
    // 127, column 319 gets 255. No index is skipped, and each is one or two columns wide.
    test_support::write_bytes(m.src() / "page.png", kit::encode_png_indexed(320, 219, indices, palette));
}

// Runs a table of manifest settings and article texts, building a new magazine for each. A case
// that builds is judged by its output and sometimes its lines, one that fails by its error text.
TEST(TypesettingBuild, TheManifestsRulesAndWhatTheBuildSays) {
    struct Case {
        const char* name;
        // Edits the magazine's sources before the build; what it leaves alone stays as the
        // template has it.
        std::function<void(const NewMagazine&)> change;
        int exit_code;
        std::string said;                                            // on standard output, or the error
        std::function<void(const std::vector<std::string>&)> lines;  // of first.txt
    };
    // The one-letter cases rest on a line of 38 characters: the first sentence takes 36, so a
    // space and "i" fill the line exactly. By default the "i" goes down to the next line all the
    // same; with typography = plain it stays.
    const Case cases[] = {
        {"a one-letter word moves on by default",
         [](const NewMagazine& m) { write_text(m.src() / "articles/first.txt", one_letter_text); }, 0,
         "typesetting: 1 one-letter word moved to the next line, no hyphenation (hyphenate = yes for it)\n",
         [](const std::vector<std::string>& l) {
             EXPECT_EQ(l[0], "Ten tekst zajmuje trzydzieści sześć.");
             EXPECT_EQ(l[1].substr(0, 8), "i dalej ");
         }},
        {"typography = plain keeps the lines as written",
         [](const NewMagazine& m) {
             write_text(m.src() / "articles/first.txt", one_letter_text);
             m.set("typography", "plain");
         },
         0, "typesetting: one-letter words left as written (typography = plain)",
         [](const std::vector<std::string>& l) { EXPECT_EQ(l[0], "Ten tekst zajmuje trzydzieści sześć. i"); }},
        {"hyphenate = yes divides by the patterns",
         [](const NewMagazine& m) {
             // "Mieszkańcy miasta spotkali " takes 27 of the 38 characters, and "konstanty-"
             // brings the line to 37. One more letter would fit before the hyphen, so the expected
             // break shows that the patterns choose the place and not the room left.
             write_text(m.src() / "articles/first.txt", long_word_text);
             // A single short word, so that the template's second article cannot add to the
             // counts, which must be exactly 0 and 1.
             write_text(m.src() / "articles/second.txt", "Krótko.\n");
             m.set("hyphenate", "yes");
         },
         0, "typesetting: 0 one-letter words moved to the next line, 1 word hyphenated\n",
         [](const std::vector<std::string>& l) {
             EXPECT_EQ(l[0], "Mieszkańcy miasta spotkali konstanty-");
             EXPECT_EQ(l[1], "nopolitańczyka.");
         }},
        {"typography is one of two words", [](const NewMagazine& m) { m.set("typography", "fancy"); }, 1,
         "typography is polish or plain, not 'fancy'", nullptr},
        {"hyphenate is yes or no", [](const NewMagazine& m) { m.set("hyphenate", "maybe"); }, 1,
         "hyphenate is yes or no, not 'maybe'", nullptr},
        {"dither is yes or no", [](const NewMagazine& m) { m.set("dither", "1"); }, 1, "dither is yes or no, not '1'",
         nullptr},
        {"font_code_page is a code page", [](const NewMagazine& m) { m.set("font_code_page", "437"); }, 1,
         "font_code_page is 852 or mazovia, not '437'", nullptr},
        {"a glyph the moved font lacks fails the build",
         [](const NewMagazine& m) {
             // Mazovia has both α and ½, so the text itself can be stored; it is the font drawn in
             // 852 that has no glyphs to move for them. The ą is in both code pages and is not
             // reported. The message lists by code point, so ½ comes first though α stands first
             // in the text.
             m.set("code_page", "mazovia");
             write_text(m.src() / "articles/first.txt", "Kąt α i ½ kąta.\n");
         },
         1,
         "fnt.fnt, drawn in code page 852, has no glyph for 2 characters the texts use in Mazovia: U+00BD '½', "
         "U+03B1 'α'",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so no setting or text carries over from the one before.
        NewMagazine m;
        c.change(m);
        const KitRun b = m.build();
        // A wrong exit code ends the whole test, later cases included: there may be no archive for
        // first_lines to open.
        ASSERT_EQ(b.exit_code, c.exit_code) << b.err;
        // Successful builds are searched on standard output, failed ones on standard error. The
        // text may stand anywhere in it, but both streams are printed if it is absent.
        EXPECT_NE((c.exit_code == 0 ? b.out : b.err).find(c.said), std::string::npos) << b.out << b.err;
        // Cases given nullptr hold an empty function, which tests false here.
        if (c.lines) c.lines(first_lines(m));
    }
}

// Builds one magazine twice with only the dither setting changed, so the difference in what the
// build says comes from that setting. Bands are a warning: the first build still succeeds.
TEST(TypesettingBuild, AGradientBandsUnlessDithered) {
    NewMagazine m;
    write_gradient_background(m);
    const KitRun banded = m.build();
    ASSERT_EQ(banded.exit_code, 0) << banded.err;
    // Checked in two pieces, leaving out the words between them, so the test does not fix how the
    // build describes the gradient.
    EXPECT_NE(banded.err.find("page.png: a gradient of "), std::string::npos) << banded.err;
    EXPECT_NE(banded.err.find("shows in bands; dither = yes"), std::string::npos) << banded.err;
    m.set("dither", "yes");
    const KitRun dithered = m.build();
    ASSERT_EQ(dithered.exit_code, 0) << dithered.err;
    EXPECT_EQ(dithered.err.find("bands"), std::string::npos) << dithered.err;
    EXPECT_NE(dithered.err.find("were dithered with its colours"), std::string::npos) << dithered.err;
    // The dithered page must also pass as part of a valid magazine, not merely be written.
    EXPECT_EQ(vorxkit({"check", m.issue().string()}).exit_code, 0);
}

TEST(TypesettingBuild, AMazoviaIssueFromTheTemplateReadsRight) {
    // The template as it comes, its font drawn in 852, the texts in Mazovia: the build moves the
    // font's glyphs and says so.
    const std::string article =
        "Słowo wstępne\n"
        "\n"
        "Zażółć gęślą jaźń.\n"
        "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż\n";
    NewMagazine m;
    m.set("code_page", "mazovia");
    write_text(m.src() / "articles/first.txt", article);
    const KitRun b = m.build();
    ASSERT_EQ(b.exit_code, 0) << b.err;
    // Moving the glyphs is ordinary work told on standard output, as the next check shows; it must
    // not appear as a warning.
    EXPECT_EQ(b.err, "");
    EXPECT_NE(b.out.find("fnt.fnt: the glyphs moved from code page 852 to Mazovia, the texts' code page "
                         "(font_code_page = 852)\n"),
              std::string::npos)
        << b.out;

    // The reader's screen reads as the article; the same issue in 852 shows the same picture.
    NewMagazine plain;
    // The same article with the template's own code page, so the font is used as drawn. It is the
    // picture the moved glyphs have to match.
    write_text(plain.src() / "articles/first.txt", article);
    ASSERT_EQ(plain.build().exit_code, 0);
    const fs::path shown = m / "shown.txt", mazovia_shot = m / "mazovia.png", plain_shot = m / "plain.png";
    // The n answers the program's opening (t/n) question and enter opens the article under the
    // bar. Both runs share these steps, so their pictures are taken at the same point.
    const std::string open = "idle\npress n\nidle\npress enter\nidle\n";
    test_support::VorxRun r = test_support::run_headless(
        m.issue(), open + "text " + shown.string() + "\nshot " + mazovia_shot.string() + "\n", {"--no-mouse"});
    // The script stops with the article still open and never leaves the program, and 130 is the
    // exit code expected of such a run; the tour, which ends with Esc, expects 0.
    EXPECT_EQ(r.exit_code, 130) << r.err;
    EXPECT_EQ(read_text(shown), article);
    test_support::run_headless(plain.issue(), open + "shot " + plain_shot.string() + "\n", {"--no-mouse"});
    // The article holds all nine Polish letters beyond ASCII in both cases, so a glyph moved to a
    // wrong place would change the picture. Equal files mean equal pictures down to the pixel,
    // though the stored letter codes of the two issues differ.
    EXPECT_EQ(test_support::read_bytes(mazovia_shot), test_support::read_bytes(plain_shot));
}

}  // namespace
