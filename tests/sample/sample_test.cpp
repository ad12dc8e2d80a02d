// The sample magazine as the build makes it (build/sample), and `vorxkit check` on it and on
// broken copies of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xmp.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "kit/formats/archive_writer.h"
#include "kit/formats/article_text.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/pictures.h"
#include "kit/magazine/check.h"
#include "support/magazine.h"
#include "support/run_vorxkit.h"
#include "support/sample_copy.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using kit::Bytes;

// Checks the unbroken sample twice, through the library call and through the command line. Each
// problem the call returns becomes a failure of its own, so a faulty build shows them all in one
// run and not just the first.
TEST(Sample, CheckFindsNothing) {
    std::vector<kit::Problem> problems = kit::check_magazine(sample_dir());
    for (const kit::Problem& p : problems) ADD_FAILURE() << p.line();
    KitRun r = vorxkit({"check", sample_dir().string()});
    EXPECT_EQ(r.exit_code, 0);
    // One closing line that sums the magazine up, and nothing else.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+ articles, [0-9]+ pages, [0-9]+ of 111 contents lines used; "
                                                   "music: Protracker M\\.K\\., 4 channels, 0:[0-9][0-9]\n")))
        << r.out;
}

TEST(Sample, IsWhatTheReaderExpects) {
    std::vector<kit::Entry> entries = sample_entries();
    // Music on, with the module beside the archive.
    kit::Config cfg = kit::parse_config(kit::read_file(sample_dir() / "vorx.cfg"));
    // Zero would mean no music. The "no module" break further down counts on this too: its message
    // is expected because the config plays music.
    EXPECT_NE(cfg.sound_device, 0);
    ASSERT_TRUE(fs::exists(sample_dir() / "simply.mod"));
    // The contents: headings, blank lines and articles, on more than one contents page, every
    // article present and in both languages' letters.
    std::vector<kit::StoredRecord> records = kit::read_contents_table(entry_named(entries, "ARTSPIS.DAT").data);
    // An ASSERT, since the checks below index the table directly, up to record 17 * 6 + 2 = 104.
    ASSERT_EQ(records.size(), 111u);
    int headings = 0, blanks = 0;
    // A contents page holds 17 lines, so k / 17 is the page: record 16 is still on page 0, record
    // 17 opens page 1, and the last record, 110, falls on page 6. The set counts pages holding at
    // least one article, however many each holds.
    std::set<int> article_pages;
    for (size_t k = 0; k < records.size(); ++k) {
        if (records[k].starts_with("dzial"))
            ++headings;
        else if (records[k].starts_with("empty"))
            ++blanks;
        else
            article_pages.insert(int(k / 17));
    }
    EXPECT_GT(headings, 5);
    EXPECT_GT(blanks, 10);
    EXPECT_GT(article_pages.size(), 3u);
    // The first bar stands on line 6 of page 0: an article to open at once.
    EXPECT_TRUE(records[6].is_article());
    // Section pictures lie under lines 0..3 of pages 0, 1, 3, 4, 5, 6: those lines are blank or
    // headings there.
    for (int page : {0, 1, 3, 4, 5, 6})
        for (int line = 0; line < 3; ++line)
            EXPECT_TRUE(records[size_t(17 * page + line)].starts_with("empty")) << page;
    // Polish letters reach the articles in code page 852 (ą is 0xA5, ł 0x88).
    Bytes litery = entry_named(entries, "LITERY.TXT").data;
    // The search is for raw bytes, as the entry is not UTF-8. The space after each escape also
    // ends it; a hex digit right behind would be read as part of the same number.
    EXPECT_NE(std::string(litery.begin(), litery.end()).find("\xA5 \x86 \xA9 \x88 \xE4 \xA2 \x98 \xAB \xBE"),
              std::string::npos);
}

// Plays the start of the module with libxmp, a player independent of the program's own, to show
// that the file is a sound module and not silence.
TEST(Sample, ModulePlays) {
    xmp_context ctx = xmp_create_context();
    std::string file = (sample_dir() / "simply.mod").string();
    // The cast serves libxmp headers that declare the path as a plain char*.
    ASSERT_EQ(xmp_load_module(ctx, const_cast<char*>(file.c_str())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    EXPECT_EQ(info.mod->chn, 4);
    EXPECT_STREQ(info.mod->type, "Protracker M.K.");  // a plain 4-channel ProTracker module
    // Format 0 is libxmp's default output, signed 16-bit stereo; the loop below reads the buffer
    // as int16_t for that reason.
    ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    long loud = 0;
    // A frame is one tick of the player. At the usual starting tempo of 125 a tick lasts 20 ms, so
    // 200 frames would be about 4 seconds.
    for (int f = 0; f < 200; ++f) {
        xmp_frame_info fi;
        ASSERT_EQ(xmp_play_frame(ctx), 0);
        xmp_get_frame_info(ctx, &fi);
        const int16_t* s = static_cast<const int16_t*>(fi.buffer);
        // buffer_size is in bytes, so half of it is the number of samples, left and right counted
        // separately. Each comparison adds 0 or 1: loud counts samples and does not sum their
        // volume.
        for (int i = 0; i < fi.buffer_size / 2; ++i) loud += std::abs(s[i]) > 1000;
    }
    EXPECT_GT(loud, 10000);
    // libxmp wants these in this order: the player stops before its module is released, and the
    // context that owns both goes last.
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

// Each break of a copy of the sample, and the one problem check reports for it.
struct Break {
    // Also becomes the test's name, with other characters than letters and digits turned to '_',
    // so two breaks must still differ after that.
    const char* name;
    // Changes files in dir, or the entries in memory, which the test then writes to the copy's
    // archive.
    std::function<void(const fs::path& dir, std::vector<kit::Entry>& entries)> apply;
    // Compared exactly, case included: problems in the contents table are reported under
    // "artspis.dat", those of other entries in upper case.
    const char* entry;
    const char* message;  // the start of the problem's message
};

// Each break must give exactly one problem. One with side effects, such as a removed entry that
// something else also refers to, would fail the test's count.
const Break breaks[] = {
    {"no config", [](const fs::path& d, auto&) { fs::remove(d / "vorx.cfg"); }, "vorx.cfg", "missing"},
    {"short config", [](const fs::path& d, auto&) { fs::resize_file(d / "vorx.cfg", 11); }, "vorx.cfg",
     "11 bytes, not 12: the reader stops with runtime error 100"},
    {"long config", [](const fs::path& d, auto&) { fs::resize_file(d / "vorx.cfg", 13); }, "vorx.cfg",
     "13 bytes, not 12"},
    {"read-only config", [](const fs::path& d, auto&) { fs::permissions(d / "vorx.cfg", fs::perms::owner_read); },
     "vorx.cfg", "read-only"},
    {"no module", [](const fs::path& d, auto&) { fs::remove(d / "simply.mod"); }, "simply.mod",
     "missing, and vorx.cfg plays music"},
    {"no archive", [](const fs::path& d, auto&) { fs::remove(d / "vorx.AVD"); }, "vorx.AVD", "missing"},
    {"no logo", [](const fs::path&, auto& e) { std::erase_if(e, [](auto& x) { return x.name == "LOGO.RAW"; }); },
     "LOGO.RAW", "missing from the archive"},
    {"short panel", [](const fs::path&, auto& e) { entry_named(e, "DOL.RAW").data.resize(63999); }, "DOL.RAW",
     "63999 bytes, the reader reads 64000"},
    {"background without its tail", [](const fs::path&, auto& e) { entry_named(e, "SZP.RAW").data.resize(64640); },
     "SZP.RAW", "64640 bytes: the page background needs 70720"},
    {"font too long", [](const fs::path&, auto& e) { entry_named(e, "FNT.FNT").data.resize(4097); }, "FNT.FNT",
     "4097 bytes"},
    {"font glyph 0 drawn", [](const fs::path&, auto& e) { entry_named(e, "FNT.FNT").data[5] = 0x18; }, "FNT.FNT",
     "glyph 0 is not empty"},
    {"palette over 63", [](const fs::path&, auto& e) { entry_named(e, "EGA.PAL").data[20] = 64; }, "EGA.PAL",
     "colour 6 holds intensity 64"},
    {"title one byte short",
     [](const fs::path&, auto& e) {
         // The byte is dropped from the unpacked picture, which is then packed again. The entry is
         // still a well-formed packed one, and only its decoded size is off by one. The next break
         // cuts the packed bytes themselves.
         Bytes d = kit::unpack(entry_named(e, "MAG.ADP").data);
         d.pop_back();
         entry_named(e, "MAG.ADP").data = kit::pack(d);
     },
     "MAG.ADP", "decodes to 64767 bytes, not 64768"},
    {"title cut short", [](const fs::path&, auto& e) { entry_named(e, "VORX.ADP").data.resize(1); }, "VORX.ADP",
     "decodes to"},
    {"article missing",
     [](const fs::path&, auto& e) { std::erase_if(e, [](auto& x) { return x.name == "WITAJ.TXT"; }); }, "artspis.dat",
     "record 5 (\"S\xC5\x82owo wst\xC4\x99pne\"): article 'witaj.txt' is not in the archive"},
    {"title too long", [](const fs::path&, auto& e) { entry_named(e, "ARTSPIS.DAT").data[78 * 4] = 39; }, "artspis.dat",
     "record 5 (\"S\xC5\x82owo wst\xC4\x99pne\"): title length 39, more than 38"},
    {"name too long",
     [](const fs::path&, auto& e) {
         // Records are 78 bytes, so record 4, which messages count as 5, starts at byte 312. Its
         // first byte is the title's length, the byte at 39 (351 in the table) the name's length,
         // and the name's characters start at 40 (352).
         Bytes& t = entry_named(e, "ARTSPIS.DAT").data;
         // 13 characters, one more than an 8.3 name can have. No entry bears this name either, yet
         // only its length may be reported, not a missing article as well.
         std::string name = "witaj.txt.old";
         t[78 * 4 + 39] = uint8_t(name.size());
         std::copy(name.begin(), name.end(), t.begin() + 78 * 4 + 40);
     },
     "artspis.dat", "record 5 (\"S\xC5\x82owo wst\xC4\x99pne\"): entry name 'witaj.txt.old' has 13 characters"},
    {"article too long", [](const fs::path&, auto& e) { entry_named(e, "TRAIN.TXT").data.resize(30002, ' '); },
     "TRAIN.TXT", "30002 bytes: an article holds at most 30001"},
};

// googletest finds this by argument lookup and prints a failing parameter by name; without it the
// struct would be dumped as bytes.
void PrintTo(const Break& b, std::ostream* os) { *os << b.name; }

class Broken : public testing::TestWithParam<Break> {};

// Breaks a fresh copy, then checks it in this process and through the command line, which must
// agree.
TEST_P(Broken, CheckReportsTheBreak) {
    const Break& b = GetParam();
    test_support::TempDir dir("vorx-broken");
    copy_sample(dir.path());
    // A list of this test's own: what a break does to it cannot reach the other tests.
    std::vector<kit::Entry> entries = sample_entries();
    b.apply(dir.path(), entries);
    // Without the condition the "no archive" break would be undone here, as writing the entries
    // would create the archive again.
    if (fs::exists(dir / "vorx.AVD")) test_support::write_archive(dir.path(), entries);
    std::vector<kit::Problem> problems = kit::check_magazine(dir.path());
    // The lines below use problems[0], so the test stops here on any other count. The message
    // looks at the first problem only when there is one.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : problems[0].line() + " ...");
    EXPECT_EQ(problems[0].entry, b.entry);
    EXPECT_EQ(problems[0].message.substr(0, std::strlen(b.message)), b.message) << problems[0].message;
    KitRun r = vorxkit({"check", dir.path().string()});
    EXPECT_EQ(r.exit_code, 1);
    // The problem's line is the whole output: the closing summary of a faultless magazine must not
    // follow it.
    EXPECT_EQ(r.out, problems[0].line() + "\n");
}

// googletest accepts only letters, digits and underscores in these names: "font glyph 0 drawn"
// becomes "font_glyph_0_drawn".
INSTANTIATE_TEST_SUITE_P(Breaks, Broken, testing::ValuesIn(breaks), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Builds the archive from hand-made directory records, which can contradict the entries in ways
// that editing the entry list does not give.
TEST(Sample, DirectoryFaultsAreReported) {
    test_support::TempDir dir("vorx-broken");
    // Config and module are copied whole so that the directory's faults are the only ones to
    // report.
    fs::copy_file(sample_dir() / "vorx.cfg", dir / "vorx.cfg");
    fs::copy_file(sample_dir() / "simply.mod", dir / "simply.mod");
    std::vector<kit::Entry> entries = sample_entries();
    Bytes payload;
    std::vector<kit::DirectoryRecord> records;
    // Offsets count from the start of the archive, so the directory's size comes first: 2 bytes
    // and 21 per record, with one record more than there are entries for the duplicate added
    // below. With 30 entries the data would start at 2 + 21 * 31 = 653.
    size_t directory = 2 + 21 * (entries.size() + 1);
    for (const kit::Entry& e : entries) {
        // Must come before the entry's bytes are appended: payload.size() is then the sum of the
        // entries before it, which is where this one starts.
        records.push_back(
            {e.name, uint8_t(e.name.size()), int32_t(directory + payload.size()), int32_t(e.data.size())});
        payload.insert(payload.end(), e.data.begin(), e.data.end());
    }
    // Both records point at the same bytes. This one's number is entries.size(), as the others
    // took 0 up to entries.size() - 1. Here and in the next line the sample's order matters: the
    // font must be entry 0 and the palette entry 1.
    records.push_back(records[0]);  // the font stored twice
    records[1].name = "ega.pal";    // stored in lower case: never found
    test_support::write_bytes(dir / "vorx.AVD", kit::build_raw_archive(records, payload));
    std::vector<std::string> lines;
    for (const kit::Problem& p : kit::check_magazine(dir.path())) lines.push_back(p.line());
    // The order counts as well. The renamed palette gives two lines, one for the lower-case name
    // and one for the EGA.PAL that is then missing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ega.pal: stored with lower-case letters: the reader asks in upper case and never finds it",
                         "FNT.FNT: stored twice (records 0 and " + std::to_string(entries.size()) +
                             "): the reader only finds the first",
                         "EGA.PAL: missing from the archive",
                     }));
}

}  // namespace
