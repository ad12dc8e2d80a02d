// build/vorx with links on the sample magazine: a link made on each screen (`link FILE`) opens
// the reader at the identical picture and text (`--at`), never writes the opener's setup, and a
// link that leads elsewhere opens the magazine at its start, saying so; the links the guides show
// lead where they say on the sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "host/files/state_folder.h"
#include "host/shared/link.h"
#include "support/magazine.h"
#include "support/magazine_text.h"
#include "support/run_vorx.h"
#include "support/sample_copy.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::run_headless;
using test_support::TempDir;

// The console's bytes, with CR LF at the end. The `text` command gives the same line with a bare
// LF, so the tests that read the screen's text spell it out for themselves.
const std::string question = "Chcesz namieszac w setupie czy nie (t/n)?\r\n";

using test_support::SampleCopy;

// Drops line feeds and spaces from the end, so that the link read from made.link can be passed as
// one argument and compared whole: "?at=AQA\n" becomes "?at=AQA". A carriage return would stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// What the maker's run left behind: the link to open and the picture and text that the opener's
// first screen is measured against.
struct Made {
    std::string link;
    kit::Bytes picture;
    std::string text;
};

// The script, then the link, the picture and the text of the screen it ends on.
Made make_link(const std::string& script, const std::vector<std::string>& extra = {}) {
    // Two folders: the magazine is read from one, and the files that the script names without a
    // path land in the other, so the outputs do not mix with the magazine.
    SampleCopy sample;
    TempDir out;
    // The three commands are glued to the script's end, so a caller's script must end in a line
    // feed or its last command would run into `link`.
    auto r = run_headless(sample.path(), script + "link made.link\nshot made.png\ntext made.txt\n", extra, out.path());
    // 130 is the host closing at the script's end while the program still waits. Another code
    // would mean that the program had stopped before the wanted screen.
    EXPECT_EQ(r.exit_code, 130) << r.err;
    return {trimmed(read_text(out / "made.link")), test_support::read_bytes(out / "made.png"),
            read_text(out / "made.txt")};
}

struct Opened {
    test_support::VorxRun run;
    kit::Bytes picture;
    std::string text;
};

// The reader opened at a link in a fresh copy of the sample: the picture and text it shows first.
Opened open_link(const std::string& link, const fs::path& folder, const std::string& then = "") {
    TempDir out;
    Opened o;
    // The picture and the text are taken before `then` runs, so they show where the link itself
    // led. The folder is the caller's, who can look at its vorx.cfg afterwards.
    o.run = run_headless(folder, "shot opened.png\ntext opened.txt\n" + then, {"--at", link}, out.path());
    o.picture = test_support::read_bytes(out / "opened.png");
    o.text = read_text(out / "opened.txt");
    return o;
}

TEST(ReaderLinks, ALinkMadeOnEachScreenOpensTheIdenticalPicture) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"the contents", "idle\npress n\nidle\n"},
        {"the bar moved", "idle\npress n\nidle\npress down\nidle\npress right\nidle\n"},
        {"the contents after a turn", "idle\npress n\nidle\npress right\nidle\npress right\nidle\n"},
        {"the contents after four turns",
         "idle\npress n\nidle\npress right\nidle\npress right\nidle\npress right\nidle\npress right\nidle\n"
         "press right\nidle\npress right\nidle\npress right\nidle\npress right\nidle\n"},
        {"an article's first pages", "idle\npress n\nidle\npress enter\nidle\n"},
        {"an article's later pages", "idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\n"},
        {"an article turned back", "idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress left\nidle\n"},
        {"the contents after an article", "idle\npress n\nidle\npress enter\nidle\npress esc\nidle\n"},
        {"an article opened by the mouse and turned by its edge",
         "idle\npress n\nidle\nmouse 120 126\nclick left\nidle\nmouse 636 150\nclick left\nidle\nmouse 400 "
         "200\nidle\n"},
        {"the pointer moved in many steps",
         "idle\npress n\nidle\nmouse 10 40\nwait 3\nmouse 200 100\nwait 1\n"
         "mouse 330 300\nidle\n"},
        {"the setup changed on the way", "idle\npress t\nidle\npress 0\nidle\npress 0\nidle\npress enter\nidle\n"},
        {"waits that a replay leaves out", "wait 500\npress n\nwait 2000\npress right\nwait 300\npress right\nidle\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = make_link(c.script);
        EXPECT_EQ(made.link.rfind("?at=", 0), 0u) << made.link;
        SampleCopy opener;
        const Opened opened = open_link(made.link, opener.path());
        EXPECT_EQ(opened.run.exit_code, 130);
        EXPECT_EQ(opened.run.err, "");
        EXPECT_TRUE(opened.picture == made.picture);
        EXPECT_EQ(opened.text, made.text);
        EXPECT_NE(made.text, "");
        // The opener's setup is as it was.
        EXPECT_EQ(test_support::read_bytes(opener.path() / "vorx.cfg"),
                  test_support::read_bytes(test_support::sample_dir() / "vorx.cfg"));
    }
}

// On the setup question no key has been pressed yet, so the link has no input to replay and its
// text is fixed, which lets the test compare it whole. Opening it shows the question again.
TEST(ReaderLinks, ALinkOnTheSetupQuestionOpensAtTheStart) {
    const Made made = make_link("idle\n");
    EXPECT_EQ(made.link, "?at=AQA");
    SampleCopy opener;
    const Opened opened = open_link(made.link, opener.path());
    EXPECT_EQ(opened.text, "Chcesz namieszac w setupie czy nie (t/n)?\n");
    EXPECT_EQ(opened.run.out, question);
}

// Opened inside an article, the reader takes the first Esc back to the contents and the second out
// of the program, hence exit code 0 and not the host's 130. The question appears once, although
// the link's input passes through it again.
TEST(ReaderLinks, TheConsoleShowsTheRunOnceAndTheScriptGoesOnFromTheScreen) {
    const Made made = make_link("idle\npress n\nidle\npress enter\nidle\n");
    SampleCopy opener;
    const Opened opened = open_link(made.link, opener.path(), "press esc\nidle\ntext contents.txt\npress esc\n");
    EXPECT_EQ(opened.run.exit_code, 0);  // two Esc: the article closed, then the contents
    EXPECT_EQ(opened.run.out, question);
}

TEST(ReaderLinks, AReaderWithOtherColoursSeesTheSameScreenInTheirOwn) {
    // The link's maker changed the colours on the way; the opener keeps theirs.
    const Made made = make_link("idle\npress t\nidle\npress 0\nidle\npress 3\nidle\npress enter\nidle\n");
    SampleCopy opener;
    const Opened opened = open_link(made.link, opener.path());
    EXPECT_EQ(opened.run.err, "");
    EXPECT_EQ(opened.text, made.text);
    EXPECT_FALSE(opened.picture == made.picture);
    EXPECT_EQ(test_support::read_bytes(opener.path() / "vorx.cfg"),
              test_support::read_bytes(test_support::sample_dir() / "vorx.cfg"));
}

TEST(ReaderLinks, ALinkThatLeadsElsewhereOpensTheStartWithANote) {
    const Made made = make_link("idle\npress n\nidle\npress enter\nidle\n");
    std::string error;
    std::optional<host::Link> link = host::decode_link(made.link, error);
    // ASSERT stops the test here if the link does not decode, since the next lines dereference it.
    ASSERT_TRUE(link);
    // The input stays as it was and the expected picture is off by one, so the replay runs to its
    // end and then fails the comparison.
    link->picture = *link->picture + 1;  // another magazine's screen
    SampleCopy opener;
    const Opened opened = open_link(host::link_query(*link), opener.path());
    EXPECT_EQ(opened.run.err,
              "vorx: the link leads nowhere in this magazine (its input comes to rest on another screen): reading it "
              "from its start\n");
    EXPECT_EQ(opened.text, "Chcesz namieszac w setupie czy nie (t/n)?\n");
    EXPECT_EQ(opened.run.out, question);  // once: the replay's console was never shown
    EXPECT_EQ(opened.run.exit_code, 130);
}

// The link is given as a whole address, and the complaint is about an event inside it, so the part
// after ?at= was found and read. Exit code 64 marks a bad command line. Further lines may follow
// the message, as just the start is compared.
TEST(ReaderLinks, ADamagedLinkIsABadCommandLine) {
    SampleCopy sample;
    auto r = run_headless(sample.path(), "", {"--at", "https://example.org/?at=AQAH"});
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.err.rfind("vorx: --at: the link is damaged (an unknown kind of event)\n", 0), 0u) << r.err;
}

// A long link (16 KB: an article opened and closed 2,000 times) asks for more than a replay may
// cost, waits for the program counted: the reader opens the magazine at its start at once, with
// the note, instead of replaying it for half a minute.
TEST(ReaderLinks, ALinkThatWouldReplayTooLongOpensTheStart) {
    auto key = [](uint8_t make, bool down, bool when_waiting) {
        host::LinkEvent e;
        e.kind = down ? host::LinkEvent::Kind::key_down : host::LinkEvent::Kind::key_up;
        e.key = machine::KeyCode{make, false};
        e.when_waiting = when_waiting;
        e.frames = when_waiting ? 0 : 1;
        return e;
    };
    host::Link link;
    link.events = {key(0x31, true, true), key(0x31, false, false)};  // n to the setup question
    for (int i = 0; i < 2000; ++i)
        for (uint8_t make : {uint8_t(0x1C), uint8_t(0x01)}) {  // Enter, then Esc
            link.events.push_back(key(make, true, true));
            link.events.push_back(key(make, false, false));
        }
    const std::string query = host::link_query(link);
    EXPECT_GT(query.size(), 16'000u);
    EXPECT_FALSE(host::link_fits(link));
    SampleCopy opener;
    const Opened opened = open_link(query, opener.path());
    // Whichever bound it meets first: the frames, or on a slow build (a sanitizer's) the wall time.
    EXPECT_TRUE(std::regex_match(opened.run.err,
                                 std::regex("vorx: the link leads nowhere in this magazine \\(its replay takes (more "
                                            "than 200,000 frames|longer than 10 seconds)\\): reading it from its "
                                            "start\n")))
        << opened.run.err;
    EXPECT_EQ(opened.text, "Chcesz namieszac w setupie czy nie (t/n)?\n");
    EXPECT_EQ(opened.run.exit_code, 130);
}

// The reader makes no link longer than a web server takes in an address: past 6,000
// characters a script's `link` fails, saying so, and the place kept is the last that fitted.
TEST(ReaderLinks, NoLinkIsMadeLongerThanAnAddressMayBe) {
    SampleCopy sample;
    TempDir out;
    const test_support::ScopedEnv state("XDG_STATE_HOME", (out / "state").string());
    std::string script = "idle\npress n\nidle\npress enter\nidle\nlink short.link\n";
    for (int i = 0; i < 1200; ++i) script += "press right\nidle\npress left\nidle\n";
    script += "link long.link\n";
    const auto r = run_headless(sample.path(), script, {}, out.path());
    EXPECT_EQ(r.exit_code, 125);
    const std::string line = std::to_string(6 + 4 * 1200 + 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("vorx: script line " + line +
                                                   ": link: the way to this screen is too long for a link "
                                                   "\\(\\d+ characters, at most 6000\\)\n")))
        << r.err;
    EXPECT_LE(trimmed(read_text(out / "short.link")).size(), 6000u);
    EXPECT_FALSE(fs::exists(out / "long.link"));
    // The place: the last screen whose link fitted, the article's first pages.
    const fs::path place = fs::path(host::state_folder(sample.path().string())) / "place.link";
    const std::string kept = read_text(place);
    EXPECT_LE(kept.find('\n'), 6000u);
    EXPECT_EQ(kept.substr(kept.rfind("\nat ")), "\nat Jak czytać magazyn, page 1\n");
}

// Every `?at=` link in the guides (docs/*.md, README.md) opens the sample where it was made: the
// replay arrives (no note) and a link made there is the same link. The one the reader's guide
// gives for the first article under the bar is the link made there now; when the sample changes,
// the message shows the link to put in its place.
TEST(ReaderLinks, TheLinksInTheGuidesLeadWhereTheySay) {
    const fs::path source = VORX_SOURCE_DIR;
    std::vector<fs::path> guides{source / "README.md"};
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md") guides.push_back(entry.path());
    // A link's value starts with its version byte, 1: "AQ" in base64url (VALUE and the like are
    // the guides' names for a value, not links).
    const std::regex link_pattern(R"(\?at=AQ[A-Za-z0-9_-]*)");
    std::vector<std::pair<std::string, std::string>> links;  // the guide's name, the link
    for (const fs::path& guide : guides) {
        const std::string text = read_text(guide);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link_pattern); it != std::sregex_iterator(); ++it)
            links.emplace_back(guide.filename().string(), it->str());
    }
    ASSERT_GE(links.size(), 2u);
    for (const auto& [guide, link] : links) {
        SCOPED_TRACE(guide + ": " + link);
        SampleCopy opener;
        TempDir out;
        const auto r = run_headless(opener.path(), "idle\nlink again.link\n", {"--at", link}, out.path());
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 130);
        EXPECT_EQ(trimmed(read_text(out / "again.link")), link);
    }

    const std::string reader_guide = read_text(source / "docs" / "reader.md");
    std::smatch example;
    ASSERT_TRUE(std::regex_search(
        reader_guide, example,
        std::regex(R"(first article under the bar is (\d+) characters\s+\(`(\?at=[^`]*)` on the sample\))")));
    const std::string made = make_link("idle\npress n\nidle\npress enter\nidle\n").link;
    EXPECT_EQ(example[2].str(), made) << "docs/reader.md: the first article under the bar is " << made;
    EXPECT_EQ(example[1].str(), std::to_string(made.size() - 4));
}

}  // namespace
