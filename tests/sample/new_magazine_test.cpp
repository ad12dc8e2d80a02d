// A new editor's way: vorxkit new, then build, check and read it; the layout warnings of build
// and check, each on its line; the messages that point at the mistake.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "kit/formats/png_image.h"
#include "sample/new_magazine.h"
#include "support/run_vorx.h"

namespace {

using namespace sample_test;
using namespace test_support;
namespace fs = std::filesystem;

// Counts the pixels in the w by h rectangle at (x0, y0) that equal the colour exactly; each
// comparison adds 0 or 1. The rectangle is not clipped to the picture, so the caller has to keep
// it inside.
int pixels_of(const kit::Image& im, int x0, int y0, int w, int h, const kit::Rgb& colour) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += im.at(x, y) == colour;
    return n;
}

// Takes one untouched template through new, build, check and the reader in that order, since each
// step works on what the one before it left. The exact texts and counts below are the template's
// own, so a change to the template's contents, articles or music has to be followed here.
TEST(NewMagazine, BuildsChecksAndReadsAsItIs) {
    NewMagazine m;
    // The template's files are looked for one by one, so a missing one is named in the failure
    // instead of showing up later as a failed build.
    for (const char* f :
         {"magazine.txt", "palette.txt", "fnt.fnt", "logo.png", "page.png", "panel.png", "sections.png", "title1.png",
          "title2.png", "contents.txt", "articles/first.txt", "articles/second.txt", "simply.mod", "README.txt"})
        EXPECT_TRUE(fs::is_regular_file(m.src() / f)) << f;
    KitRun b = m.build();
    ASSERT_EQ(b.exit_code, 0) << b.err;
    EXPECT_EQ(b.err, "");  // no warning
    KitRun c = vorxkit({"check", m.issue().string()});
    EXPECT_EQ(c.exit_code, 0) << c.out;
    EXPECT_EQ(c.out, "2 articles, 3 pages, 9 of 111 contents lines used; music: Protracker M.K., 4 channels, 0:07\n");

    // The reader shows it: the contents with the bar on the first article, then that article.
    const fs::path contents = m / "contents.png", article = m / "article.png";
    // The script takes one picture before enter and one after it, so the two differ by the opened
    // article. The two esc at the end, out of the article and then out of the contents, let the
    // reader finish with exit code 0.
    test_support::VorxRun r = test_support::run_headless(
        m.issue(), "idle\npress n\nidle\nshot " + contents.string() + "\npress enter\nidle\nshot " + article.string() +
                       "\npress esc\nidle\npress esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    kit::Image shown = kit::read_png(contents);
    // The rectangles below reach to x = 307, so a picture of another width stops the test before
    // any pixel is read.
    ASSERT_EQ(shown.width, 640);
    const kit::Rgb text{195, 195, 223}, bar{81, 121, 227}, section_one{32, 162, 32};
    // Contents line i of a page lies on scan lines 36 + 12i; the left page's text from pixel 8.
    EXPECT_GT(pixels_of(shown, 8, 36 + 12 * 3, 300, 12, text), 50);   // "Start here"
    EXPECT_GT(pixels_of(shown, 8, 36 + 12 * 6, 300, 12, bar), 1000);  // the bar on the first article
    EXPECT_GT(pixels_of(shown, 8, 30, 300, 20, section_one), 1000);   // section picture 1
    kit::Image open = kit::read_png(article);
    EXPECT_GT(pixels_of(open, 8, 36, 300, 12, text), 100);  // "Welcome to the new magazine."
    // The same rectangle that held over 1000 pixels of the section colour before enter must now
    // hold none: the article has taken the place of the contents page and not been drawn over it.
    EXPECT_EQ(pixels_of(open, 8, 30, 300, 20, section_one), 0);

    // README.txt gives the commands as they are run: in a checkout, and once installed.
    const std::string readme = read_text(m.src() / "README.txt");
    // The four spaces in front belong to what is looked for. Without them "vorxkit build" would
    // also be found inside "build/vorxkit build", and the commands for an installed kit would pass
    // without being in the text.
    for (const std::string& command :
         std::vector<std::string>{"    build/vorxkit build " + m.src().string() + " -o issue",
                                  "    build/vorxkit preview " + m.src().string(), "    build/vorx issue",
                                  "    vorxkit build " + m.src().string() + " -o issue", "    vorx issue"})
        EXPECT_NE(readme.find(command), std::string::npos) << command;
    // The contents page break is the template's own way to end its pages.
    const std::string contents_text = read_text(m.src() / "contents.txt");
    // Seven contents pages need six breaks between them, and the file's comment has one backslash
    // more. A backslash anywhere else in the template changes this count.
    EXPECT_EQ(std::count(contents_text.begin(), contents_text.end(), '\\'), 7) << contents_text;  // the comment's, six
    // The break is a backslash and the letter f on a line of their own, two characters and not a
    // form feed.
    EXPECT_NE(contents_text.find("How this issue is made | second.txt\n\\f\n"), std::string::npos);

    // The folder is refused as a target once it holds something.
    KitRun again = vorxkit({"new", m.src().string()});
    // The folder still holds the template from the start of this test, which is what makes the
    // second run fail.
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("exists and is not an empty folder"), std::string::npos) << again.err;
}

// Contents page 0 as the test gives it, then pages 1..6 each with a heading under its picture.
std::string contents_with(const std::vector<std::string>& page0) {
    std::string s;
    for (const std::string& line : page0) s += line + "\n";
    for (size_t i = page0.size(); i < 17; ++i) s += "\n";
    for (int page = 1; page <= 6; ++page) {
        s += "\n\n\n= Page " + std::to_string(page) + "\n";
        // The last page ends at its heading, as no page follows that would have to start at a set
        // line.
        if (page < 6) s += std::string(13, '\n');
    }
    return s;
}

const std::vector<std::string> good_page0 = {"", "", "", "= Start", "", "", "First | first.txt", "Second | second.txt"};

// Builds with a console font named in the manifest, then converts the same font with the font
// command and compares the bytes. It needs the console font installed at the path below; without
// it the copy throws and the test fails.
TEST(NewMagazine, TheManifestMayNameAFontToConvert) {
    NewMagazine m;
    const std::string psf = "/usr/share/consolefonts/lat1-12.psf.gz";
    fs::copy_file(psf, m.src() / "lat1-12.psf.gz");
    std::ifstream in(m.src() / "magazine.txt");
    std::string manifest((std::istreambuf_iterator<char>(in)), {});
    // The 9 characters of "= fnt.fnt" are replaced, with the equals sign, so the match is the
    // value of a key and not the file name in some other place.
    manifest.replace(manifest.find("= fnt.fnt"), 9, "= lat1-12.psf.gz");
    write_text(m.src() / "magazine.txt", manifest);
    KitRun b = m.build();
    ASSERT_EQ(b.exit_code, 0) << b.err;
    // Latin-1 lacks most of the Polish letters: each is named, and one line says where they are.
    const std::string source = (m.src() / "lat1-12.psf.gz").string();
    // The letter is named three ways: by code point, by its UTF-8 bytes C4 85 and by the byte A5h
    // that stands for it in the font.
    EXPECT_NE(b.err.find("vorxkit build: warning: " + source + ": no glyph for U+0105 '\xC4\x85' (byte A5h)"),
              std::string::npos)
        << b.err;
    // 16 of 18, because Latin-1 does have Ó and ó; the list in the message leaves out just these
    // two.
    EXPECT_NE(b.err.find("vorxkit build: warning: " + source +
                         ": no glyph for 16 of the 18 Polish letters (Ą Ć Ę Ł Ń Ś Ź Ż ą ć ę ł ń ś ź ż): console-data's "
                         "/usr/share/consolefonts/lat2-12.psf.gz has them all: 'vorxkit font --encoding ISO-8859-2 "
                         "/usr/share/consolefonts/lat2-12.psf.gz YOUR-FONT fnt.fnt' takes them from it"),
              std::string::npos)
        << b.err;
    KitRun f = vorxkit({"font", psf, (m / "direct.fnt").string()});
    ASSERT_EQ(f.exit_code, 0);
    std::vector<kit::Entry> entries;
    kit::Bytes archive = kit::read_file(m.issue() / "vorx.AVD");
    // The entry is still called fnt.fnt in the archive, though the manifest names another file:
    // the name in the archive does not follow the source file's.
    EXPECT_EQ(kit::entry_data(archive, *kit::find_entry(kit::read_directory(archive), "fnt.fnt")),
              test_support::read_bytes(m / "direct.fnt"));
}

// Makes one layout mistake per case and expects both tools to report it: build by the line of
// contents.txt, check by the record of the built table. The two numbers agree because
// contents_with writes each page out in full lines, with no page breaks.
TEST(NewMagazine, LayoutMistakesAreWarnedAboutOnTheirLines) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& src)> change;
        std::string build_warning;  // after "vorxkit build: warning: SRC/contents.txt: "
        std::string check_warning;  // after "artspis.dat: warning: "
    };
    const Case cases[] = {
        {"a title under the section picture",
         [](const fs::path& src) {
             auto p = good_page0;
             p[1] = "Covered | first.txt";
             write_text(src / "contents.txt", contents_with(p));
         },
         "line 2: title \"Covered\" on contents page 0, line 1 lies under the page's section picture (lines 0 to 2)",
         "record 2: title \"Covered\" on contents page 0, line 1 lies under the page's section picture"},
        {"a heading under the section picture",
         [](const fs::path& src) {
             auto p = good_page0;
             p[0] = "= Top";
             write_text(src / "contents.txt", contents_with(p));
         },
         "line 1: heading \"Top\" on contents page 0, line 0 lies under",
         "record 1: heading \"Top\" on contents page 0, line 0 lies under"},
        {"no article where the bar starts",
         [](const fs::path& src) {
             auto p = good_page0;
             p[6] = "";
             write_text(src / "contents.txt", contents_with(p));
         },
         "line 7: the selection bar starts on contents page 0, line 6, which holds no article: Enter there opens "
         "nothing",
         "record 7: the selection bar starts on contents page 0, line 6, which holds no article"},
        {"an empty contents page",
         [](const fs::path& src) {
             std::string s = contents_with(good_page0);
             // Only the 8 characters of the heading go and its line break stays, so pages 5 and 6
             // do not move. Page 4 starts at 4 x 17 + 1 = 69 and ends at 69 + 16 = 85.
             s.replace(s.find("= Page 4"), 8, "");
             write_text(src / "contents.txt", s);
         },
         "line 69: contents page 4 (records 69 to 85) shows no line at all",
         "record 69: contents page 4 (records 69 to 85) shows no line at all"},
        {"an article with no text",
         [](const fs::path& src) {
             write_text(src / "contents.txt", contents_with(good_page0));
             write_text(src / "articles/second.txt", "\n\n");
         },
         "line 8: article \"Second\" on contents page 0, line 7 has no text: its pages are empty",
         "record 8: article \"Second\" on contents page 0, line 7 has no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so one case's mistake cannot add a warning to the next.
        NewMagazine m;
        c.change(m.src());
        KitRun b = m.build();
        ASSERT_EQ(b.exit_code, 0) << b.err;  // a warning does not stop the build
        // rfind with position 0 matches at the very start only, so nothing may be printed ahead of
        // the warning. The expected text may stop short of the line's end.
        EXPECT_EQ(
            b.err.rfind("vorxkit build: warning: " + (m.src() / "contents.txt").string() + ": " + c.build_warning, 0),
            0u)
            << b.err;
        // One line break means one warning: the mistake must not set off a second one.
        EXPECT_EQ(std::count(b.err.begin(), b.err.end(), '\n'), 1) << b.err;
        KitRun k = vorxkit({"check", m.issue().string()});
        EXPECT_EQ(k.exit_code, 0) << k.out;
        // Check prints its warnings on standard output, ahead of its other lines, and still ends
        // with 0.
        EXPECT_EQ(k.out.rfind("artspis.dat: warning: " + c.check_warning, 0), 0u) << k.out;
    }
}

// Changes one source file per case and looks for the message in the build's standard error. The
// first two mistakes stop the build; the palette's is only a warning, so it is followed up
// separately below.
TEST(NewMagazine, MessagesPointAtTheMistake) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& src)> change;
        std::string message;  // in the build's standard error
    };
    const Case cases[] = {
        {"an article over the limit",
         [](const fs::path& src) {
             std::string long_text;
             // The numbers give 10 lines of 7 bytes, 90 of 8 and 700 of 9, which is 70 + 720 +
             // 6300 = 7090 bytes. In the article each line takes 40 bytes, so 800 lines make
             // 32000, over the limit although the text itself is far below it.
             for (int i = 0; i < 800; ++i) long_text += "Line " + std::to_string(i) + "\n";
             write_text(src / "articles/first.txt", long_text);
         },
         "first.txt: 7090 bytes of text make an article of 32000 bytes (800 lines of 40 bytes), more than the 30001 "
         "bytes"},
        {"a text that is not UTF-8",
         [](const fs::path& src) {
             write_text(src / "articles/first.txt", "Dobrze.\nZa\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1\n");
         },
         "first.txt: line 2: not UTF-8: byte BFh at column 3; save the file as UTF-8"},
        {"the palette's first colours",
         [](const fs::path& src) {
             std::ifstream in(src / "palette.txt");
             std::string all((std::istreambuf_iterator<char>(in)), {});
             // Both colours are 8 characters long, and only the first match is replaced; the check
             // further down expects it to be entry 1.
             all.replace(all.find("48 48 55"), 8, "10 10 10");
             write_text(src / "palette.txt", all);
         },
         "vorxkit build: warning: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewMagazine m;
        c.change(m.src());
        KitRun b = m.build();
        EXPECT_NE(b.err.find(c.message), std::string::npos) << b.err;
        // The case is picked out by its name, so a new name in the table has to be given here too,
        // or the case falls to the branch that expects the build to fail.
        if (c.name == "the palette's first colours") {
            EXPECT_EQ(b.exit_code, 0);
            EXPECT_NE(b.err.find((m.src() / "palette.txt").string() + ": entry 1 (10,10,10) is shown as (48,48,55)"),
                      std::string::npos)
                << b.err;
            // The pictures command reads the same palette by itself and must give the same warning
            // under its own name.
            KitRun p = vorxkit({"pictures", (m.src() / "palette.txt").string(), (m / "ega.pal").string()});
            EXPECT_EQ(p.exit_code, 0);
            EXPECT_NE(
                p.err.find("vorxkit pictures: warning: " + (m.src() / "palette.txt").string() + ": entry 1 (10,10,10)"),
                std::string::npos)
                << p.err;
        } else {
            EXPECT_EQ(b.exit_code, 1);
            // A refused build must not leave an archive behind that could be taken for a finished
            // issue.
            EXPECT_FALSE(fs::exists(m.issue() / "vorx.AVD"));
        }
    }
}

// Builds the template, extracts its entries and hands each converter an entry of the wrong kind. A
// refusal must say what was expected and write no output.
TEST(NewMagazine, ConvertersBackRefuseWhatTheyDoNotConvert) {
    NewMagazine m;
    ASSERT_EQ(m.build().exit_code, 0);
    const fs::path dir = m / "entries";
    ASSERT_EQ(vorxkit({"extract", (m.issue() / "vorx.AVD").string(), "-C", dir.string()}).exit_code, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The text converter tells by the first byte that is no text character; the others go by size.
    // FIRST.TXT, for one, is a real article, but its 760 bytes cannot be a contents table of 8658.
    const Case cases[] = {
        {{"text", "--back", (dir / "FNT.FNT").string(), (m / "out.txt").string()},
         "FNT.FNT: not an article: byte 00h at offset 0 is no character of a text"},
        {{"text", "--back", (dir / "LOGO.RAW").string(), (m / "out.txt").string()},
         "LOGO.RAW: not an article: byte 0Ch at offset 0"},
        {{"contents", "--back", (dir / "FIRST.TXT").string(), (m / "out.txt").string()},
         "FIRST.TXT: 760 bytes, a contents table is 8658"},
        {{"pictures", "--palette", (dir / "EGA.PAL").string(), "--kind", "background", (dir / "DOL.RAW").string(),
          (m / "out.png").string()},
         "DOL.RAW: the page background entry is 70720 bytes"},
        {{"pictures", "--palette", (dir / "EGA.PAL").string(), "--kind", "logo", (dir / "DOL.RAW").string(),
          (m / "out.png").string()},
         "DOL.RAW: the logo entry is 17280 bytes, this one is 64000"},
        {{"font", "--back", (dir / "EGA.PAL").string(), (m / "out.png").string()},
         "EGA.PAL: 48 bytes: a font entry is 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        KitRun r = vorxkit(c.args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The cases share one folder and both output names, so both are checked each time: a file
        // left by one case would show in the later ones as well.
        EXPECT_FALSE(fs::exists(m / "out.txt"));
        EXPECT_FALSE(fs::exists(m / "out.png"));
    }
}

}  // namespace

namespace {

using namespace sample_test;
using test_support::KitRun;

// The editor's messages, each once: what it names is the editor's own file, the palette meant,
// the source folder for what it is; a byte order mark is taken in every text file; the empty
// pages of a short issue are one line; a build that waits says for whom.
TEST(NewMagazine, TheEditorsMessagesNameWhatTheyMean) {
    struct Case {
        std::string name;
        // Makes the change and runs the command, as some cases need more than a plain build. A
        // case with a condition of its own reports its failure by setting exit code 99, which no
        // case expects.
        std::function<KitRun(const NewMagazine& m)> run;
        int exit_code;
        // A function and not a string, because the messages hold paths that are known only once
        // the magazine's temporary folder exists.
        std::function<std::string(const NewMagazine& m)> said;  // in the output (standard error, or out)
    };
    const Case cases[] = {
        {"a logo.png that is not a PNG",
         [](const NewMagazine& m) {
             test_support::write_text(m.src() / "logo.png", "GIF89a");
             return m.build();
         },
         1, [](const NewMagazine& m) { return (m.src() / "logo.png").string() + ": not a PNG file"; }},
        {"a colour the palette lacks",
         [](const NewMagazine& m) {
             // All 640 x 27 = 17280 pixels have index 1, so the black at index 0 is not used and
             // the message must speak of 1 colour, not 2.
             kit::write_png_indexed(m.src() / "logo.png", 640, 27, std::vector<uint8_t>(640 * 27, 1),
                                    {{0, 0, 0}, {255, 0, 255}});
             return m.build();
         },
         0,
         [](const NewMagazine& m) {
             return "17280 pixels in 1 colour not in the palette " + (m.src() / "palette.txt").string() +
                    " were mapped to the nearest";
         }},
        {"a byte order mark in every text file",
         [](const NewMagazine& m) {
             // EF BB BF is the byte order mark in UTF-8. It goes before the text the template
             // already has, so the mark is the only difference from a build that passes.
             for (const char* f : {"magazine.txt", "palette.txt", "contents.txt", "articles/first.txt"})
                 test_support::write_text(m.src() / f, "\xEF\xBB\xBF" + test_support::read_text(m.src() / f));
             KitRun r = m.build();
             // The text looked for in this case is empty and so is found in any output; it is this
             // line that checks the silence.
             if (!r.err.empty()) r.exit_code = 99;  // taken without a word
             return r;
         },
         0, [](const NewMagazine&) { return std::string(); }},
        {"a short issue",
         [](const NewMagazine& m) {
             // The file ends on page 0, which leaves pages 1 to 6 without a line.
             test_support::write_text(m.src() / "contents.txt", "\n\n\n= Start\n\n\nFirst | first.txt\n");
             KitRun r = m.build();
             size_t count = 0;
             // Moving one character past each match keeps the search from finding the same one
             // again. Six separate warnings would give a count of 6.
             for (size_t at = 0; (at = r.err.find("no line at all", at)) != std::string::npos; ++at) ++count;
             if (count != 1) r.exit_code = 99;
             return r;
         },
         0, [](const NewMagazine&) { return std::string("contents pages 1, 2, 3, 4, 5 and 6 show no line at all"); }},
        {"check on a source folder",
         [](const NewMagazine& m) {
             return test_support::vorxkit({"check", m.src().string()});
         },
         1,
         [](const NewMagazine& m) {
             return m.src().string() + ": this is an issue's source: build it first (vorxkit build " +
                    m.src().string() + " -o DIR)";
         }},
        {"a build waiting for another's",
         [](const NewMagazine& m) {
             // The template comes without issue/, and the folder must exist to be opened and
             // locked before the build starts.
             fs::create_directories(m.issue());
             // The lock belongs to the open folder and lasts until the last descriptor for it is
             // closed. O_CLOEXEC keeps the started program from inheriting one; with it the build
             // would hold the very lock it waits for.
             const int lock = ::open(m.issue().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ::flock(lock, LOCK_EX);
             const fs::path err = m / "build.err";
             // Standard error goes to a file, so that it can be read while the build is still
             // running.
             const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             const int none = ::open("/dev/null", O_RDWR | O_CLOEXEC);
             // Started on its own and not through vorxkit(), which returns an exit code and so
             // could not come back while the lock is held here.
             const pid_t pid = test_support::start_process({(test_support::build_dir() / "vorxkit").string(), "build",
                                                            m.src().string(), "-o", m.issue().string()},
                                                           {none, none, out});
             // Held until the build says that it waits.
             while (test_support::read_text(err).find("waiting") == std::string::npos) ::usleep(10000);
             ::close(lock);
             // The wait comes after the lock is let go; the other way round the test and the build
             // would wait for each other.
             const int code = test_support::wait_process(pid);
             ::close(out);
             ::close(none);
             // The middle field, the standard output, stays empty because it went to /dev/null.
             return KitRun{code, "", test_support::read_text(err)};
         },
         0,
         [](const NewMagazine& m) {
             return "vorxkit build: waiting for the build in " + m.issue().string() + " to finish\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewMagazine m;
        // The command runs first; the expected text is then made from the same magazine, so the
        // paths in both agree.
        const KitRun r = c.run(m);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err << r.out;
        // Both outputs are searched as one text, since build writes its messages to standard error
        // while check may use standard output.
        EXPECT_NE((r.err + r.out).find(c.said(m)), std::string::npos) << r.err << r.out;
    }
}

}  // namespace
