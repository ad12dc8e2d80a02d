// build/vorx keeps the reader's place: after a scripted reading of the sample, `--resume` opens
// at its last screen (the same picture, byte for byte, under a script of only `idle` and `shot`),
// a run without it says where `--resume` goes on, and a place that no longer fits the magazine
// is dropped with one line, never replayed wrongly.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host/files/place_file.h"
#include "host/files/state_folder.h"
#include "host/shared/link.h"
#include "support/magazine.h"
#include "support/run_vorx.h"
#include "support/sample_copy.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::read_text;
using test_support::run_headless;
using test_support::TempDir;

const std::string question = "Chcesz namieszac w setupie czy nie (t/n)?\r\n";

// A copy of the sample, a working folder and a state folder of the test's own.
struct Reading : ::testing::Test {
    test_support::SampleCopy sample;
    TempDir work;
    test_support::ScopedEnv state{"XDG_STATE_HOME", (work / "state").string()};

    fs::path place_file() const { return fs::path(host::state_folder(sample.path().string())) / "place.link"; }
    test_support::VorxRun read(const std::string& script, const std::vector<std::string>& extra = {}) {
        return run_headless(sample.path(), script, extra, work.path());
    }
};

TEST_F(Reading, ResumeOpensTheLastScreenAndTheStartSaysWhere) {
    struct Case {
        const char* name;
        const char* script;
        const char* where;
    } cases[] = {
        {"an article's third page, opened with Enter",
         "idle\npress n\nidle\npress down\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\n",
         "How to read this magazine, page 3"},
        {"an article opened by a click on its title", "idle\npress n\nidle\nmouse 400 100\nclick left\nidle\n",
         "Making a magazine with the kit, page 1"},
        {"the contents turned", "idle\npress n\nidle\npress right\nidle\npress right\nidle\n", "the contents, page 2"},
        {"the contents the reader ended on",
         "idle\npress n\nidle\npress right\nidle\npress right\nidle\npress enter\nidle\npress esc\nidle\npress esc\n",
         "the contents, page 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(place_file());
        const auto reading = read(std::string(c.script) + "shot last.png\n");
        EXPECT_EQ(reading.err, "");
        ASSERT_TRUE(fs::exists(place_file()));

        // A start without --resume is the program's own, and says where --resume goes on.
        const auto start = read("idle\nshot start.png\ntext start.txt\n");
        EXPECT_EQ(start.err, std::string("vorx: --resume goes on at ") + c.where + "\n");
        EXPECT_EQ(read_text(work / "start.txt"), "Chcesz namieszac w setupie czy nie (t/n)?\n");

        const auto resumed = read("idle\nshot resumed.png\n", {"--resume"});
        EXPECT_EQ(resumed.err, "");
        EXPECT_EQ(resumed.exit_code, 130);
        EXPECT_EQ(resumed.out, question);
        EXPECT_TRUE(read_bytes(work / "resumed.png") == read_bytes(work / "last.png"));
    }
    // The setup was never asked for more than n, the magazine's folder holds nothing new.
    EXPECT_EQ(read_bytes(sample / "vorx.cfg"), read_bytes(test_support::sample_dir() / "vorx.cfg"));
    EXPECT_FALSE(fs::exists(sample / "place.link"));
}

TEST_F(Reading, APlaceKeptIsTheLastScreenOfTheMagazine) {
    ASSERT_EQ(read("idle\npress n\nidle\npress enter\nidle\n").err, "");
    const std::string kept = read_text(place_file());
    EXPECT_EQ(kept.substr(kept.rfind("\nat ")), "\nat Jak czytać magazyn, page 1\n");
    // A run that never leaves the setup question keeps the place it found.
    EXPECT_EQ(read("idle\n").err, "vorx: --resume goes on at Jak czytać magazyn, page 1\n");
    EXPECT_EQ(read_text(place_file()), kept);
    // --resume goes on from there, and the place follows.
    EXPECT_EQ(read("press right\nidle\n", {"--resume"}).err, "");
    EXPECT_EQ(read("idle\n").err, "vorx: --resume goes on at Jak czytać magazyn, page 2\n");
}

TEST_F(Reading, APlaceThatNoLongerFitsIsDropped) {
    ASSERT_EQ(read("idle\npress n\nidle\npress enter\nidle\npress right\nidle\n").err, "");
    const std::string kept = read_text(place_file());
    const std::string named = sample.path().string();

    // Another link on the same magazine: its replay comes to rest elsewhere.
    std::string error;
    std::optional<host::Link> link = host::decode_link(kept.substr(0, kept.find('\n')), error);
    ASSERT_TRUE(link && link->picture);
    *link->picture += 1;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string note;  // the run without --resume
        std::string resumed_note;
    } cases[] = {
        {"the magazine changed",
         [&] {
             kit::Bytes archive = read_bytes(sample / "vorx.AVD");
             archive.push_back(0);
             test_support::write_bytes(sample / "vorx.AVD", archive);
         },
         "vorx: the place kept for " + named + " was made on another version of the magazine: dropped\n",
         "vorx: the place kept for " + named + " was made on another version of the magazine: dropped\n" +
             "vorx: --resume: no place is kept for " + named + ": reading it from its start\n"},
        {"its replay leads elsewhere",
         [&] { test_support::write_text(place_file(), host::link_query(*link) + kept.substr(kept.find('\n'))); }, "",
         "vorx: the place kept for " + named +
             " leads nowhere now (its input comes to rest on another screen); reading it from its start: dropped\n"},
        {"the file is damaged", [&] { test_support::write_text(place_file(), "?at=AQA\n"); },
         "vorx: the place kept for " + named + " cannot be read (not the place's three lines): dropped\n",
         "vorx: the place kept for " + named + " cannot be read (not the place's three lines): dropped\n" +
             "vorx: --resume: no place is kept for " + named + ": reading it from its start\n"},
    };
    for (bool resume : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (resume ? ", with --resume" : ""));
            test_support::write_bytes(sample / "vorx.AVD", read_bytes(test_support::sample_dir() / "vorx.AVD"));
            test_support::write_text(place_file(), kept);
            c.change();
            if (!resume && c.note.empty()) continue;  // only a replay finds it out
            const auto r = read("idle\ntext shown.txt\n",
                                resume ? std::vector<std::string>{"--resume"} : std::vector<std::string>{});
            EXPECT_EQ(r.err, resume ? c.resumed_note : c.note);
            EXPECT_EQ(r.out, question);  // once: nothing of a replay that missed was shown
            EXPECT_EQ(read_text(work / "shown.txt"), "Chcesz namieszac w setupie czy nie (t/n)?\n");
            EXPECT_FALSE(fs::exists(place_file()));
        }
    }
}

TEST_F(Reading, ResumeWithoutAPlaceReadsFromTheStart) {
    const auto r = read("idle\ntext shown.txt\n", {"--resume"});
    EXPECT_EQ(r.err,
              "vorx: --resume: no place is kept for " + sample.path().string() + ": reading it from its start\n");
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_EQ(read_text(work / "shown.txt"), "Chcesz namieszac w setupie czy nie (t/n)?\n");
    // Nothing of the magazine was shown: no place, and no state folder left behind.
    EXPECT_FALSE(fs::exists(place_file().parent_path()));
}

TEST_F(Reading, ResumeAndAtAreOneScreenToOpenAt) {
    const auto r = read("idle\n", {"--resume", "--at", "?at=AQA"});
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.err.rfind("vorx: --at and --resume: one screen to open at\n", 0), 0u) << r.err;
}

}  // namespace
