// The kit's commands on the sample's entries: each picture kind through PNG and back, texts
// and contents back and forth, builds that fail leaving the output folder as it was.
#include <gtest/gtest.h>

#include "kit/formats/article_text.h"
#include "support/run_vorxkit.h"
#include "support/sample_copy.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using kit::Bytes;

// Every picture is checked against its original bytes rather than against a stored PNG, so a loss
// in either direction fails the test. The same command line does both conversions, with only the
// order of the entry and the PNG swapped.
TEST(KitCommands, EveryPictureKindRoundTripsThroughPng) {
    test_support::TempDir dir("vorxkit-pictures");
    std::vector<kit::Entry> entries = sample_entries();
    // The whole sample is written out first because the palette is an entry too: EGA.PAL serves as
    // --palette for each picture and is itself the last one converted.
    for (const kit::Entry& e : entries) test_support::write_bytes(dir / e.name, e.data);
    const std::string pal = (dir / "EGA.PAL").string();
    for (const char* name : {"LOGO.RAW", "SZP.RAW", "DOL.RAW", "DZIAL.RAW", "MAG.ADP", "VORX.ADP", "EGA.PAL"}) {
        SCOPED_TRACE(name);
        const std::string entry = (dir / name).string(), png = entry + ".png";
        KitRun out = vorxkit({"pictures", "--palette", pal, entry, png});
        ASSERT_EQ(out.exit_code, 0) << out.err;
        // The way back must end in a file of the same name, since the command tells the kind of
        // picture from the name (x.raw is refused below). A separate folder keeps that copy from
        // overwriting the original it is compared with.
        fs::path copy_entry = dir / "out" / name;
        fs::create_directories(copy_entry.parent_path());
        KitRun back = vorxkit({"pictures", "--palette", pal, png, copy_entry.string()});
        ASSERT_EQ(back.exit_code, 0) << back.err;
        EXPECT_EQ(back.err, "");                           // every colour fitted
        Bytes original = test_support::read_bytes(entry);  // (the background's unused row 100 is 0 in the sample too)
        EXPECT_EQ(test_support::read_bytes(copy_entry), original);
    }
}

TEST(KitCommands, ArticlesAndContentsBackAndForth) {
    test_support::TempDir dir("vorxkit-texts");
    std::vector<kit::Entry> entries = sample_entries();
    for (const char* name : {"CZYTAJ.TXT", "LITERY.TXT", "RAMKI.TXT"}) {
        SCOPED_TRACE(name);
        test_support::write_bytes(dir / name, entry_named(entries, name).data);
        // The entry goes to text first and is then encoded again, so the comparison is between two
        // entries. The readable form in between is not checked here.
        ASSERT_EQ(vorxkit({"text", "--back", (dir / name).string(), (dir / "t.txt").string()}).exit_code, 0);
        KitRun r = vorxkit({"text", (dir / "t.txt").string(), (dir / "again").string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(test_support::read_bytes(dir / "again"), entry_named(entries, name).data);
    }
    test_support::write_bytes(dir / "ARTSPIS.DAT", entry_named(entries, "ARTSPIS.DAT").data);
    ASSERT_EQ(vorxkit({"contents", "--back", (dir / "ARTSPIS.DAT").string(), (dir / "c.txt").string()}).exit_code, 0);
    ASSERT_EQ(vorxkit({"contents", (dir / "c.txt").string(), (dir / "c.dat").string()}).exit_code, 0);
    EXPECT_EQ(test_support::read_bytes(dir / "c.dat"), entry_named(entries, "ARTSPIS.DAT").data);
}

TEST(KitCommands, RefusalsNameTheFileAndLine) {
    test_support::TempDir dir("vorxkit-refusals");
    // The first line is good and the second holds the euro sign, so the expected message also
    // proves that lines are counted from 1.
    test_support::write_bytes(dir / "a.txt", test_support::bytes_of("Dobrze.\nCena: 5 €\n"));
    KitRun r = vorxkit({"text", (dir / "a.txt").string(), (dir / "A.TXT").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("a.txt: line 2: character U+20AC '€' has no code in code page 852"), std::string::npos)
        << r.err;
    // A refused text must leave no output. The two names differ only in case, so this check needs
    // a file system that tells a.txt and A.TXT apart.
    EXPECT_FALSE(fs::exists(dir / "A.TXT"));
    r = vorxkit({"pictures", (dir / "a.txt").string(), (dir / "x.raw").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("x.raw"), std::string::npos) << r.err;  // the name says no picture
    r = vorxkit(
        {"pictures", "--palette", (dir / "a.txt").string(), (dir / "a.txt").string(), (dir / "logo.raw").string()});
    EXPECT_EQ(r.exit_code, 1);
    // Missing arguments give exit code 64, apart from the 1 given for input that was understood
    // but refused.
    r = vorxkit({"text"});
    EXPECT_EQ(r.exit_code, 64);
    for (const char* c : {"pictures", "text", "contents", "build", "check"}) {
        KitRun h = vorxkit({c, "--help"});
        EXPECT_EQ(h.exit_code, 0) << c;
        // Searching backwards from position 0 can match only at the start, so help with anything
        // printed before the usage line fails.
        EXPECT_EQ(h.out.rfind("usage: vorxkit " + std::string(c), 0), 0u) << c;
    }
}

// The sample's sources with one thing changed, built over a copy of the sample: the build fails
// with a message naming the place, and the folder keeps what it held.
TEST(KitCommands, FailedBuildLeavesTheFolderAsItWas) {
    struct Case {
        const char* file;
        std::string text;     // appended to the file
        const char* message;  // after "FILE: line N: ", N the appended line
    };
    const Case cases[] = {
        {"articles/witaj.txt", "Koszt: 3 €\n", "character U+20AC '€' has no code in code page 852"},
        {"contents.txt", "Nowy artykuł | nowy.txt\n", "no article"},
        {"contents.txt", "To nie jest pozycja spisu\n", "expected 'title | entry name'"},
        {"magazine.txt", "colour = 3\n", "unknown key 'colour'"},
        {"magazine.txt", "font = fnt.fnt\n", "'font' given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test_support::TempDir src("vorx-src"), out("vorx-out");
        fs::copy(build_dir() / "sample-src", src.path(), fs::copy_options::recursive);
        std::string before = read_text(src / c.file);
        // The stream is a temporary, destroyed at the end of this statement, so the text is on
        // disk before the build starts.
        std::ofstream(src / c.file, std::ios::app) << c.text;
        // Messages are expected to name the file without its folder: articles/witaj.txt is looked
        // for as "witaj.txt: line N: ".
        const std::string where = fs::path(c.file).filename().string() + ": line " +
                                  std::to_string(std::count(before.begin(), before.end(), '\n') + 1) + ": ";
        // The output folder has to hold a finished magazine beforehand, or there would be nothing
        // for the failed build to damage.
        copy_sample(out.path());
        KitRun r = vorxkit({"build", src.path().string(), "-o", out.path().string()});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(where + c.message), std::string::npos) << r.err;
        size_t files = 0;
        // Walking the output folder catches changed and added files, but a deleted one would
        // simply not be visited; the count after the loop catches that.
        for (const auto& e : fs::directory_iterator(out.path())) {
            ++files;
            EXPECT_EQ(test_support::read_bytes(e.path()), test_support::read_bytes(sample_dir() / e.path().filename()))
                << e.path();
        }
        EXPECT_EQ(files, 3u);
    }
    // And the unchanged sources build the sample again, byte for byte.
    test_support::TempDir out("vorx-out");
    KitRun r = vorxkit({"build", (build_dir() / "sample-src").string(), "-o", out.path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* f : {"vorx.AVD", "vorx.cfg", "simply.mod"})
        EXPECT_EQ(test_support::read_bytes(out / f), test_support::read_bytes(sample_dir() / f)) << f;
}

}  // namespace
