// A magazine packed as a zip, read in place by build/vorx: the same pictures as the folder it
// was made from, the setup kept in the user's state folder and read back while the zip stays as
// it was, and zips that are no magazine refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/formats/config_writer.h"
#include "kit/formats/kit_files.h"
#include "support/build_folder.h"
#include "support/magazine.h"
#include "support/run_vorx.h"
#include "support/scoped_env.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_support::TempDir;

using test_support::sample_dir;

// The sample's three files, in `folder` inside the zip ("" for its root).
Bytes sample_zip(const std::string& folder, const kit::Config* config = nullptr) {
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const char* name : {"vorx.AVD", "vorx.cfg", "simply.mod"})
        entries.push_back({folder + name, kit::read_file(sample_dir() / name)});
    if (config) {
        auto b = kit::config_bytes(*config);
        entries[1].second = Bytes(b.begin(), b.end());
    }
    return test_support::stored_zip(entries);
}

// The shots a short read takes: a title, the contents, an article.
const char* const read_script =
    "press n\nwait 100\nshot title.png\nidle\nshot contents.png\npress enter\nidle\nshot article.png\n"
    "press esc\nidle\npress esc\n";

TEST(ZipMagazine, ShowsTheSamePicturesAsTheFolderItWasMadeFrom) {
    for (const char* folder : {"", "ISSUE/"}) {
        SCOPED_TRACE(folder);
        TempDir work("vorx-zip");
        fs::create_directories(work / "folder");
        fs::create_directories(work / "zip");
        kit::write_file_atomic(work / "issue.zip", sample_zip(folder));
        test_support::VorxRun from_folder = test_support::run_headless(sample_dir(), read_script, {}, work / "folder");
        // vorx ISSUE.zip, as a user starts it.
        test_support::VorxRun from_zip = test_support::run_vorx(
            {"--headless", "--script", "-", (work / "issue.zip").string()}, read_script, work / "zip");
        ASSERT_EQ(from_folder.exit_code, 0) << from_folder.err;
        ASSERT_EQ(from_zip.exit_code, 0) << from_zip.err;
        EXPECT_EQ(from_zip.out, from_folder.out);
        for (const char* shot : {"title.png", "contents.png", "article.png"})
            EXPECT_EQ(kit::read_file(work / "zip" / shot), kit::read_file(work / "folder" / shot)) << shot;
    }
}

// The setup's answer goes to $XDG_STATE_HOME/vorx/<one folder for the zip>/vorx.cfg and is read
// from there the next time; the zip keeps its bytes and its time.
TEST(ZipMagazine, TheSetupIsKeptInTheStateFolderAndTheZipStaysAsItWas) {
    TempDir work("vorx-zip");
    const test_support::ScopedEnv state("XDG_STATE_HOME", (work / "state").string());
    kit::write_file_atomic(work / "issue.zip", sample_zip("ISSUE/"));
    const Bytes zip_before = kit::read_file(work / "issue.zip");
    const auto time_before = fs::last_write_time(work / "issue.zip");

    test_support::VorxRun setup = test_support::run_headless(
        work / "issue.zip", "type t04\nidle\nshot contents.png\npress esc\n", {}, work.path());
    ASSERT_EQ(setup.exit_code, 0) << setup.err;
    EXPECT_EQ(kit::read_file(work / "issue.zip"), zip_before);
    EXPECT_EQ(fs::last_write_time(work / "issue.zip"), time_before);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(work / "state" / "vorx")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("issue.zip-", 0), 0u) << kept[0];
    EXPECT_EQ(kit::read_file(kept[0] / "vorx.cfg"), (Bytes{0, 0, 0x2A, 1, 1, 0, 7, 0, 0x20, 2, 4, 0}));

    // Read back: the setup declined, the colours of scheme 4 as the dialog left them, as a
    // folder with that vorx.cfg shows them.
    fs::rename(work / "contents.png", work / "after_setup.png");
    test_support::VorxRun again = test_support::run_headless(
        work / "issue.zip", "press n\nidle\nshot contents.png\npress esc\n", {}, work.path());
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(kit::read_file(work / "contents.png"), kit::read_file(work / "after_setup.png"));
    TempDir plain("vorx-zip-plain");
    kit::write_file_atomic(plain / "issue.zip", sample_zip("", nullptr));
    test_support::VorxRun unset = test_support::run_headless(
        plain / "issue.zip", "press n\nidle\nshot contents.png\npress esc\n", {}, plain.path());
    ASSERT_EQ(unset.exit_code, 0) << unset.err;
    EXPECT_NE(kit::read_file(plain / "contents.png"), kit::read_file(work / "contents.png"))
        << "scheme 4 looks like scheme 0";
    EXPECT_EQ(kit::read_file(work / "issue.zip"), zip_before);
}

// A zip that is no magazine is refused before the program runs, with a message naming why.
TEST(ZipMagazine, ZipsThatAreNoMagazineAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> entries;
        const char* message;  // a part of the one line on standard error
    };
    const Bytes x = test_support::bytes_of("x");
    const Case cases[] = {
        {"a name up and out", {{"vorx.AVD", x}, {"../x", x}}, "'../x', a name outside the zip"},
        {"a name deep and out", {{"ISSUE/vorx.AVD", x}, {"ISSUE/../../x", x}}, "a name outside the zip"},
        {"an absolute name", {{"vorx.AVD", x}, {"/etc/x", x}}, "'/etc/x', a name outside the zip"},
        {"a drive", {{"vorx.AVD", x}, {"C:x", x}}, "a name outside the zip"},
        {"a name twice", {{"vorx.AVD", x}, {"vorx.cfg", x}, {"vorx.cfg", x}}, "the name 'vorx.cfg' twice"},
        {"a name twice in two cases", {{"vorx.AVD", x}, {"VORX.avd", x}}, "twice"},
        {"two magazines", {{"A/vorx.AVD", x}, {"B/vorx.AVD", x}}, "more than one folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work("vorx-zip-bad");
        kit::write_file_atomic(work / "bad.zip", test_support::stored_zip(c.entries));
        test_support::VorxRun r = test_support::run_headless(work / "bad.zip", "press esc\n");
        EXPECT_EQ(r.exit_code, 65);
        EXPECT_EQ(r.out, "") << "the program ran";
        EXPECT_NE(r.err.find("vorx: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work / "x"));
    }
    TempDir work("vorx-zip-bad");
    kit::write_file_atomic(work / "text.zip", test_support::bytes_of("not a zip at all"));
    test_support::VorxRun r =
        test_support::run_vorx({"--headless", "--script", "-", (work / "text.zip").string()}, "press esc\n");
    EXPECT_EQ(r.exit_code, 65);
    EXPECT_NE(r.err.find("is not a zip"), std::string::npos) << r.err;
}

}  // namespace
