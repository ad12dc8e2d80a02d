// The article table as loaded from "artspis.dat", the keyword test, and the contents text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "program/navigation/navigation.h"
#include "program/state.h"
#include "support/harness.h"
#include "support/magazine.h"

namespace {

using vorx::PascalString;

// Builds a field padded with spaces to all 38 bytes. By default the length byte is the number of
// characters given; a non-negative `length` replaces it, so that a test can make the length byte
// disagree with the text.
PascalString<38> field(const std::string& chars, int length = -1) {
    PascalString<38> f{};
    std::memset(f.chars, ' ', sizeof f.chars);
    std::memcpy(f.chars, chars.data(), std::min(chars.size(), sizeof f.chars));
    f.length = uint8_t(length < 0 ? chars.size() : length);
    return f;
}

// Reads at most 38 bytes even when the length byte is larger, so a bad length cannot run past the
// field.
std::string text(const PascalString<38>& s) {
    return std::string(reinterpret_cast<const char*>(s.chars), std::min<size_t>(s.length, 38));
}

TEST(TrimTrailingSpaces, RemovesOnlyTrailingSpaces) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a1.txt", "a1.txt"},
        {"a1.txt   ", "a1.txt"},
        {"  abcdefg   ", "  abcdefg"},  // leading spaces stay
        {std::string(38, ' '), ""},
        {"", ""},
        {"a b ", "a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(vorx::trim_trailing_spaces(field(c.in))), c.out) << '"' << c.in << '"';
}

TEST(TrimTrailingSpaces, KeepsTheBytesAfterTheNewLength) {
    // Two spaces, seven letters and three spaces make 12 characters, and trimming leaves a length
    // of 9. The second check reads 12 bytes straight from `chars`, since text() would stop at the
    // new length.
    PascalString<38> trimmed = vorx::trim_trailing_spaces(field("  abcdefg   "));
    EXPECT_EQ(trimmed.length, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trimmed.chars), 12), "  abcdefg   ");
}

TEST(StartsWithKeyword, ComparesTheKeywordsLettersWithTheFieldsFirstBytes) {
    struct Case {
        PascalString<38> f;
        bool empty, dzial;
    } cases[] = {
        {field("empty"), true, false},    {field("emptyX"), true, false},  // a longer name counts as well
        {field("dzial"), false, true},    {field("dzialy.txt"), false, true},
        {field("EMPTY"), false, false},    // byte for byte: no case folding
        {field("empt"), false, false},     // the fifth byte is a space
        {field("empty", 2), true, false},  // the field's length takes no part
        {field("a7.txt"), false, false},
    };
    for (const Case& c : cases) {
        // The message shows the field only up to its length byte, so the case with length 2 prints
        // as "em".
        EXPECT_EQ(vorx::starts_with_keyword(vorx::keyword_empty, c.f), c.empty) << text(c.f);
        EXPECT_EQ(vorx::starts_with_keyword(vorx::keyword_dzial, c.f), c.dzial) << text(c.f);
    }
}

// Records as the file stores them: a length byte and 38 characters, twice.
kit::Bytes record(uint8_t title_length, const std::string& title, uint8_t name_length, const std::string& name) {
    // The result is 2 * (1 + 38) = 78 bytes. Texts are padded or cut to 38 characters, while the
    // length bytes go in as given and need not match them.
    kit::Bytes r;
    std::string t = title, n = name;
    t.resize(38, ' ');
    n.resize(38, ' ');
    r.push_back(title_length);
    r.insert(r.end(), t.begin(), t.end());
    r.push_back(name_length);
    r.insert(r.end(), n.begin(), n.end());
    return r;
}

// Copies of the program's state after loading. The initial numbers differ from the values the
// tests expect, so a body that never ran cannot pass for a good one.
struct Loaded {
    std::vector<vorx::ArticleRecord> table;
    std::vector<uint8_t> page_text;
    int16_t page_count = -1, current_page = -1;
    uint16_t scroll_state = 9;
    std::string console;
};

// Runs the loader and the contents builder as a program of their own inside the harness, on a
// magazine holding just `entries`. The body copies the state into `out` before exit_program ends
// the run.
Loaded load(const std::vector<kit::Entry>& entries) {
    test_support::Magazine mag(kit::Config{}, entries);
    harness::Run run;
    run.keep_trace = false;
    run.options.directory = mag.path().string();
    Loaded out;
    int code = run.start([&] {
        vorx::ProgramState& s = vorx::state();
        vorx::set_graphics_mode();
        vorx::set_row_pitch(160);
        vorx::load_article_table();
        // One element more than article_count, because records count from 1: l.table[k] is record
        // k.
        out.table.assign(s.article_table, s.article_table + vorx::article_count + 1);
        // Values other than the expected 6, 0 and 0, so that the checks show build_contents
        // setting all three.
        s.page_count = 0;
        s.current_page = 3;
        s.scroll_state = 2;
        vorx::build_contents();
        out.page_text.assign(s.page_text, s.page_text + sizeof s.page_text);
        out.page_count = s.page_count;
        out.current_page = s.current_page;
        out.scroll_state = s.scroll_state;
        machine::exit_program(0);
    });
    // This holds for a missing entry too: load_article_table returns after the message and the
    // body reaches its own exit.
    EXPECT_EQ(code, 0);
    out.console = run.output;
    return out;
}

TEST(ArticleTable, LoadsAndBuildsTheContentsText) {
    kit::Bytes table;
    for (int k = 1; k <= 111; ++k) {
        std::string title = "Title " + std::to_string(k);
        std::string name = 'a' + std::to_string(k) + ".txt";
        // Counts the padding as part of the name, so the loader has to trim: "a10.txt" comes in
        // with length 38 and must end with 7.
        uint8_t name_length = 38;
        if (k == 1) title = std::string(38, 'L');  // all 38 letters, length byte 5
        if (k == 2) name = "empty";
        if (k == 3) name = "emptyX";
        if (k == 4) name = "dzial";
        if (k == 5) name = "  abcdefg";
        if (k == 6) name = "";
        if (k == 7) name_length = 200;  // longer than the field
        kit::Bytes r = record(k == 1 ? 5 : uint8_t(title.size()), title, name_length, name);
        table.insert(table.end(), r.begin(), r.end());
    }
    // 111 records of 78 bytes each.
    ASSERT_EQ(table.size(), 8658u);
    Loaded l = load({{"artspis.dat", table}});
    ASSERT_EQ(l.table.size(), 112u);

    EXPECT_EQ(text(l.table[10].file_name), "a10.txt");
    EXPECT_EQ(text(l.table[5].file_name), "  abcdefg");
    EXPECT_EQ(l.table[5].file_name.chars[9], ' ');  // the trimmed spaces stay in the field
    EXPECT_EQ(l.table[6].file_name.length, 0);
    // The length byte 200 comes out as 38, the size of the field, and not as the 6 letters of
    // "a7.txt".
    EXPECT_EQ(l.table[7].file_name.length, 38);
    EXPECT_EQ(l.table[1].title.length, 5);  // stored as read
    EXPECT_EQ(text(l.table[111].title).substr(0, 9), "Title 111");

    // A line is 38 title bytes plus CR LF, 40 in all, with no length byte. Lines count from 0, so
    // line i shows record i + 1.
    auto line = [&](int i) { return std::string(l.page_text.begin() + 40 * i, l.page_text.begin() + 40 * i + 40); };
    EXPECT_EQ(line(0), std::string(38, 'L') + "\r\n");  // all 38 title bytes, whatever the length byte
    EXPECT_EQ(line(1), std::string(38, ' ') + "\r\n");  // "empty"
    EXPECT_EQ(line(2), std::string(38, ' ') + "\r\n");  // "emptyX"
    EXPECT_EQ(line(3).substr(0, 7), "Title 4");         // a heading keeps its title
    std::string last = "Title 111";
    last.resize(38, ' ');
    EXPECT_EQ(line(110), last + "\r\n");
    // The text ends after 111 * 40 = 4440 bytes.
    for (size_t i = 4440; i < l.page_text.size(); ++i) ASSERT_EQ(l.page_text[i], 0) << "byte " << i;
    // At 17 lines a page, 111 lines fill pages 0 to 5 and put 9 on page 6; the count held is the
    // number of that last page.
    EXPECT_EQ(l.page_count, 6);
    EXPECT_EQ(l.current_page, 0);
    EXPECT_EQ(l.scroll_state, 0);
    EXPECT_EQ(l.console, "");
}

// Without "artspis.dat" the archive reader's message is all: the table stays zero and the
// contents text holds zero titles, each line still ending in CR LF.
TEST(ArticleTable, MissingEntryIsReportedAndLeavesTheTableEmpty) {
    // The archive is there but holds a different entry, so only the lookup of "artspis.dat" fails.
    Loaded l = load({{"other.dat", kit::Bytes(10, 'x')}});
    EXPECT_NE(l.console.find("Plik nie istnieje na dysku"), std::string::npos);
    for (int k = 1; k <= 111; ++k) {
        EXPECT_EQ(l.table[k].title.length, 0);
        EXPECT_EQ(l.table[k].file_name.length, 0);
    }
    EXPECT_EQ(l.page_text[0], 0);
    // Bytes 38 and 4439 are the CR of the first line and the LF of the last one.
    EXPECT_EQ(l.page_text[38], 13);
    EXPECT_EQ(l.page_text[4439], 10);
    EXPECT_EQ(l.page_count, 6);
}

}  // namespace
