// The article viewer on the test magazine: page counts from the entry's size, turns by keys and
// by clicks on the edge columns, closing, a missing entry, and a visit after a visit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/navigation/reader_magazine.h"
#include "program/navigation/session.h"
#include "support/harness.h"

namespace {

using reader::Session;

// Puts the bar on article k's contents line (k on contents page 0 or 1) and opens it.
void open(Session& s, int k) {
    int page = (k - 1) / 17, line = (k - 1) % 17;
    if (page == 1) s.key(harness::right);
    if (line < 6) s.keys(harness::up, 6 - line);
    if (line > 6) s.keys(harness::down, line - 6);
    s.key(harness::enter);
}

struct SizeCase {
    const char* name;
    int article;
    int page_count;                           // blocks in the page-count row: page_count - 1
    int last_left_page;                       // after more Right presses than there are pages
    int last_right_article, last_right_page;  // what the last right-hand page shows (-1: nothing)
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase size_cases[] = {
    {"bytes_680", 8, 1, 0, -1, -1},      {"bytes_1400", 9, 2, 1, 9, -1},  // page 2 holds one line: the article number
    {"bytes_2040", 7, 3, 2, -1, -1},      // an exact multiple: the last right page is empty
    {"bytes_30001", 10, 44, 43, 10, 44},  // the first 81 bytes of page 44
    {"bytes_40000", 11, 44, 43, 11, 44},  // read only as far as the buffer holds
};

class ArticleSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ArticleSizes, GiveThePagesThatCanBeTurnedTo) {
    const SizeCase& c = GetParam();
    Session s(false);
    open(s, c.article);
    s.shot("open");
    s.hold(harness::kp6, 50 * c.page_count + 100);  // a held key repeats: turn after turn
    s.key(harness::kp6);
    s.shot("end");
    s.key(harness::esc);
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    const machine::Picture& open_p = s.pictures["open"];
    const machine::Picture& end = s.pictures["end"];
    EXPECT_EQ(reader::article_page(open_p, 0).article, c.article);
    EXPECT_EQ(reader::article_page(open_p, 0).page, 0);
    EXPECT_EQ(reader::page_count_blocks(open_p), c.page_count - 1);
    EXPECT_EQ(reader::position_blocks(open_p), 0);
    // No section pictures on article pages.
    EXPECT_EQ(reader::colour_at(open_p, 4, 30), reader::background_colour);
    EXPECT_EQ(reader::article_page(end, 0).article, c.article);
    EXPECT_EQ(reader::article_page(end, 0).page, c.last_left_page);
    EXPECT_EQ(reader::article_page(end, 1).article, c.last_right_article);
    EXPECT_EQ(reader::article_page(end, 1).page, c.last_right_page);
    EXPECT_EQ(reader::position_blocks(end), c.last_left_page);
    EXPECT_EQ(reader::page_count_blocks(end), c.page_count - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArticleSizes, ::testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Viewer, TurnsBackAndForthWithTheArrowKeys) {
    Session s(false);
    open(s, 7);
    s.key(harness::right);
    s.shot("forward");
    s.key(harness::left);
    s.shot("back");
    s.key(harness::left);  // refused at page 0
    s.shot("refused");
    for (machine::KeyCode k : {harness::enter, harness::up, harness::down, machine::KeyCode{0x1E, false}}) s.key(k);
    s.shot("other keys");
    s.key(harness::esc);
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::article_page(s.pictures["forward"], 0).page, 1);
    EXPECT_EQ(reader::article_page(s.pictures["forward"], 1).page, 2);
    EXPECT_EQ(reader::position_blocks(s.pictures["forward"]), 1);
    EXPECT_EQ(reader::article_page(s.pictures["back"], 0).page, 0);
    EXPECT_EQ(reader::position_blocks(s.pictures["back"]), 0);
    EXPECT_EQ(reader::article_page(s.pictures["refused"], 0).page, 0);
    EXPECT_EQ(reader::article_page(s.pictures["other keys"], 0).page, 0);
    EXPECT_EQ(reader::article_page(s.pictures["other keys"], 0).article, 7);
}

// A left click on byte column 79 (or 0) turns forward (or back) on virtual rows 127 to 344.
TEST(Viewer, ClicksOnTheEdgeColumnsTurnPages) {
    struct Case {
        int x, y;
        int page_after;
    } cases[] = {
        {632, 27, 1},   // column 79, virtual row 127
        {639, 244, 1},  // column 79, virtual row 344
        {632, 245, 0},  // virtual row 345: nothing
        {624, 100, 0},  // column 78: nothing
        {0, 100, 0},    // column 0 on page 0: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y));
        Session s;
        open(s, 7);
        s.mouse(c.x, c.y);
        s.click();
        s.shot("after");
        s.key(harness::esc);
        s.key(harness::esc);
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(reader::article_page(s.pictures["after"], 0).page, c.page_after);
        EXPECT_EQ(reader::article_page(s.pictures["after"], 0).article, 7);
    }
}

TEST(Viewer, ClickOnColumn0TurnsBackAndAHeldButtonStopsAtTheLastPage) {
    Session s;
    open(s, 7);
    s.mouse(636, 150);
    s.hold_button(0, 300);
    s.shot("held");
    s.mouse(3, 150);
    s.click();
    s.shot("back one");
    s.key(harness::esc);
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::article_page(s.pictures["held"], 0).page, 2);
    EXPECT_EQ(reader::article_page(s.pictures["back one"], 0).page, 1);
}

// The right button closes the viewer wherever the pointer is; the next visit starts at page 0.
TEST(Viewer, RightButtonClosesAndASecondVisitStartsAtTheFirstPage) {
    Session s;
    s.mouse(600, 320);
    s.key(harness::enter);
    s.key(harness::right);
    s.shot("turned");
    s.click(1);
    s.shot("contents");
    s.key(harness::enter);
    s.shot("again");
    s.key(harness::esc);
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::article_page(s.pictures["turned"], 0).page, 1);
    EXPECT_EQ(reader::contents_page(s.pictures["contents"], 0), 0);
    EXPECT_EQ(reader::article_page(s.pictures["again"], 0).page, 0);
    EXPECT_EQ(reader::article_page(s.pictures["again"], 0).article, 7);
}

// A record naming an entry the archive does not hold: the reader's message and four beeps, an
// empty viewer without page markers, which still closes with Esc.
TEST(Viewer, MissingArticleEntryShowsAnEmptyViewerThatCloses) {
    Session s(false);
    open(s, 12);
    s.shot("empty");
    s.key(harness::right);
    s.shot("still empty");
    s.key(harness::esc);
    s.shot("contents");
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    std::string expected = "Plik nie istnieje na dysku\r\n";
    for (int i = 0; i < 4; ++i) expected += "\a\r\n";
    EXPECT_NE(s.console().find(expected), std::string::npos);
    const machine::Picture& p = s.pictures["empty"];
    for (int side = 0; side < 2; ++side)
        for (int line = 0; line < 17; ++line)
            for (int j = 0; j < 38; ++j) ASSERT_FALSE(reader::ink(p, side, line, j)) << side << " " << line << " " << j;
    EXPECT_EQ(reader::page_count_blocks(p), 0);
    EXPECT_EQ(reader::position_blocks(s.pictures["still empty"]), 0);
    EXPECT_EQ(reader::contents_page(s.pictures["contents"], 0), 0);
}

}  // namespace
