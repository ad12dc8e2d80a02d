// The mistakes a build stops, each on a new magazine with one thing changed: a sound device no
// setup writes, files from outside the source folder, a module libxmp cannot read, characters
// the code page lacks (all named at once); and what it takes as it is, with a warning.
#include <gtest/gtest.h>

#include <functional>

#include "common/archive_reader.h"
#include "common/code_page.h"
#include "sample/new_magazine.h"
#include "support/run_vorx.h"

namespace {

using namespace sample_test;
using namespace test_support;

// Lines of the template's manifest.
constexpr int logo_line = 5, articles_line = 12, music_line = 13, sound_device_line = 16;

std::string at_line(int line) { return "magazine.txt: line " + std::to_string(line) + ": "; }

// Shared by the refusals and the accepted cases below; what the messages mean for the exit code is
// decided by the test that runs them.
struct Case {
    std::string name;
    std::function<void(const NewMagazine& m)> change;
    // Each string is searched for on its own, so their order is not checked. Messages with a
    // temporary path in the middle are given as the pieces around it.
    std::vector<std::string> messages;  // each in the build's standard error
};

TEST(ManifestChecks, MistakesAreRefusedWithTheirReason) {
    const Case cases[] = {
        {"sound device 5, which no setup writes",
         [](const NewMagazine& m) { m.set("sound_device", "5"); },
         {at_line(sound_device_line) +
          "sound_device 5 is not a device the setup writes (0 for no music, or 1, 2, 3, 4, 6, 7): the reader would "
          "pass it on to the player as it stands"}},
        {"sound device 8",
         [](const NewMagazine& m) { m.set("sound_device", "8"); },
         {at_line(sound_device_line) + "sound_device 8 is not a device the setup writes"}},
        {"an absolute path",
         [](const NewMagazine& m) { m.set("logo", (m.src() / "logo.png").string()); },
         {at_line(logo_line), "/logo.png is an absolute path: every file the manifest names lies inside its folder"}},
        {"a path out with ..",
         [](const NewMagazine& m) {
             // From the source folder, articles/.. comes back to where it started and the second
             // .. leaves it, so the path has to be judged as a whole and not by its first part.
             fs::copy_file(m.src() / "logo.png", m / "logo.png");
             m.set("logo", "articles/../../logo.png");
         },
         {at_line(logo_line) + "articles/../../logo.png climbs out of the manifest's folder (\"..\")"}},
        {"a link to a file outside",
         [](const NewMagazine& m) {
             // The manifest's own text looks harmless here: linked.png lies in the source folder,
             // and only following the link shows that its target does not.
             fs::copy_file(m.src() / "logo.png", m / "outside.png");
             fs::create_symlink(m / "outside.png", m.src() / "linked.png");
             m.set("logo", "linked.png");
         },
         {at_line(logo_line), "linked.png leads to", "outside.png through a symbolic link, outside the source folder"}},
        {"the articles folder a link out",
         [](const NewMagazine& m) {
             // The folder is moved and a link takes its old name, so the manifest stays unchanged
             // and the build still finds its articles, only outside the source folder.
             fs::rename(m.src() / "articles", m / "elsewhere");
             fs::create_symlink(m / "elsewhere", m.src() / "articles");
         },
         {at_line(articles_line), "through a symbolic link, outside the source folder"}},
        {"an article a link out",
         [](const NewMagazine& m) {
             // Here the folder is real and a single article is the link, so the message starts
             // with the article's path instead of a manifest line.
             fs::rename(m.src() / "articles/second.txt", m / "second.txt");
             fs::create_symlink(m / "second.txt", m.src() / "articles/second.txt");
         },
         {"articles/second.txt leads to", "through a symbolic link, outside the source folder"}},
        {"a module libxmp cannot read",
         [](const NewMagazine& m) { write_text(m.src() / "simply.mod", "not a module at all, only words"); },
         {at_line(music_line), "simply.mod: not playable: not a module format libxmp knows;",
          std::string("not a module format libxmp knows; convert it with a tracker (such as "
                      "MilkyTracker, OpenMPT or Schism Tracker) to a format libxmp reads: ProTracker MOD, "
                      "FastTracker XM, Scream Tracker S3M or Impulse Tracker IT")}},
        {"an unknown code page",
         [](const NewMagazine& m) { m.set("code_page", "latin2"); },
         {"magazine.txt: line 19: code_page is 852 or mazovia, not 'latin2'"}},
        {"characters no code page has, in three texts",
         [](const NewMagazine& m) {
             // Four characters are expected over the three texts: the euro sign counts once in
             // each of two files, then ☺ and ✓. The dash and the quotes in the second text are not
             // among them, as they have a near equivalent. Columns count characters, not bytes: ☺
             // is at 11 although the ś before it takes two bytes in UTF-8.
             write_text(m.src() / "articles/first.txt", "Pierwszy.\nCena: 5 €.\nI uśmiech ☺ na koniec.\n");
             write_text(m.src() / "articles/second.txt", "Drugi — „dobry”.\nA tu ✓.\n");
             // The template's contents must hold "Welcome", or replace would throw on the position
             // find returns. The 7 is that word's length, so the word stays and the euro sign
             // lands before it, in column 1.
             std::string contents = read_text(m.src() / "contents.txt");
             contents.replace(contents.find("Welcome"), 7, "€ Welcome");
             write_text(m.src() / "contents.txt", contents);
         },
         {"vorxkit build: 4 characters have no code in the code page (write them otherwise):\n",
          "contents.txt: line 16: character U+20AC '€' has no code in code page 852 (column 1)\n",
          "articles/first.txt: line 2: character U+20AC '€' has no code in code page 852 (column 9)\n",
          "articles/first.txt: line 3: character U+263A '☺' has no code in code page 852 (column 11)\n",
          "articles/second.txt: line 2: character U+2713 '✓' has no code in code page 852 (column 6)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new magazine for each case keeps one mistake from showing up in the next case's
        // messages.
        NewMagazine m;
        c.change(m);
        KitRun b = m.build();
        EXPECT_EQ(b.exit_code, 1) << b.err;
        for (const std::string& message : c.messages) EXPECT_NE(b.err.find(message), std::string::npos) << b.err;
        // A refused build must leave no archive behind, not even a partial one.
        EXPECT_FALSE(fs::exists(m.issue() / "vorx.AVD"));
    }
}

TEST(ManifestChecks, WhatStaysInsideIsTaken) {
    // The typographic case adds up to 7: two double quotes, two single quotes, two dashes and one
    // ellipsis, spread over both lines of the text but reported together.
    const Case cases[] = {
        {"a link inside the folder",
         [](const NewMagazine& m) {
             fs::create_directory(m.src() / "pictures");
             fs::rename(m.src() / "logo.png", m.src() / "pictures/logo.png");
             // A relative target is resolved from the folder the link is in, so this one leads to
             // src/pictures and stays inside.
             fs::create_symlink("pictures/logo.png", m.src() / "logo.png");
         },
         {}},
        {"every device the setup writes", [](const NewMagazine& m) { m.set("sound_device", "6"); }, {}},
        {"typographic characters, counted in one warning a text",
         [](const NewMagazine& m) { write_text(m.src() / "articles/first.txt", "„Tak” — rzekł… i ‘nie’.\nA – b.\n"); },
         {std::string("/articles/first.txt: 7 typographic characters that code page "
                      "852 lacks written as the nearest it has: „ ” as \" (2), ‘ ’ as ' "
                      "(2), – — as - (2), … as ... (1)\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewMagazine m;
        c.change(m);
        KitRun b = m.build();
        EXPECT_EQ(b.exit_code, 0) << b.err;
        for (const std::string& message : c.messages) EXPECT_NE(b.err.find(message), std::string::npos) << b.err;
        // A case without messages must build in silence. The loop above checks nothing for an
        // empty list, so an unexpected warning would pass without this.
        if (c.messages.empty()) {
            EXPECT_EQ(b.err, "");
        }
    }
}

TEST(ManifestChecks, AMagazineInMazovia) {
    NewMagazine m;
    m.set("code_page", "mazovia");
    // The font in Mazovia's order, made from the same console fonts as the template's, and the
    // manifest saying so.
    m.set("font_code_page", "mazovia");
    // This overwrites the template's font and must come before the build. It needs both console
    // fonts installed at these paths; without them the test fails rather than being skipped.
    KitRun f =
        vorxkit({"font", "--code-page", "mazovia", "--encoding", "ISO-8859-2", "/usr/share/consolefonts/lat2-12.psf.gz",
                 "/usr/share/consolefonts/lat1-12.psf.gz", (m.src() / "fnt.fnt").string()});
    ASSERT_EQ(f.exit_code, 0) << f.err;
    // The phrase holds all nine Polish lower-case letters with marks, so one wrong code among them
    // shows.
    write_text(m.src() / "articles/first.txt", "Zażółć gęślą jaźń.\n");
    KitRun b = m.build();
    ASSERT_EQ(b.exit_code, 0) << b.err;
    kit::ArchiveReader archive = kit::ArchiveReader::open(m.issue() / "vorx.AVD");
    EXPECT_EQ(kit::read_code_page(archive), kit::CodePage::mazovia);
    const kit::Bytes first = archive.read(*archive.find("first.txt"));
    // The 18 characters take one byte each, with ż as A7, ó as A2, ł as 92 and ć as 8D. Only this
    // prefix is compared, leaving the line ending out of it.
    EXPECT_EQ(std::string(first.begin(), first.begin() + 18), "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4.");
    // The kit reads it back through the recorded code page; the check decodes titles with it.
    const fs::path entry = m / "first.entry", back = m / "first.back";
    // Once written out as a file of its own, the entry no longer has the archive beside it, so the
    // code page is given as an option.
    test_support::write_bytes(entry, first);
    ASSERT_EQ(vorxkit({"text", "--back", "--code-page", "mazovia", entry.string(), back.string()}).exit_code, 0);
    EXPECT_EQ(read_text(back), "Zażółć gęślą jaźń.\n");
    KitRun c = vorxkit({"check", m.issue().string()});
    EXPECT_EQ(c.exit_code, 0) << c.out;
    // Written as code page 852, the same text reads the same on the screen: the font follows.
    NewMagazine plain;
    write_text(plain.src() / "articles/first.txt", "Zażółć gęślą jaźń.\n");
    ASSERT_EQ(plain.build().exit_code, 0);
    const fs::path mazovia_shot = m / "mazovia.png", plain_shot = m / "plain.png";
    // Each idle comes before the next key or the shot, so the script does not act on a screen
    // still changing. It ends after "shot " because each run adds its own file name.
    const std::string script = "idle\npress n\nidle\npress enter\nidle\nshot ";
    test_support::run_headless(m.issue(), script + mazovia_shot.string() + "\n", {"--no-mouse"});
    test_support::run_headless(plain.issue(), script + plain_shot.string() + "\n", {"--no-mouse"});
    // The two archives hold different bytes for the same letters and fonts in different orders.
    // Equal pictures mean that each font matches its text; changing only one of the two would draw
    // wrong letters.
    EXPECT_EQ(test_support::read_bytes(mazovia_shot), test_support::read_bytes(plain_shot));
}

}  // namespace
