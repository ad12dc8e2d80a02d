// The contents loop on the test magazine: the first screen, the selection bar, page pushes,
// choosing by key and by mouse, the way back from an article, and the way out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/navigation/reader_magazine.h"
#include "program/navigation/session.h"
#include "support/harness.h"

namespace {

using reader::BarPlace;
using reader::Session;

std::vector<int> numbers(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; ++k) v.push_back(k);
    return v;
}

// Where two pictures differ, for messages.
std::string difference(const machine::Picture& a, const machine::Picture& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    int count = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(harness::pixel(a, x, y) == harness::pixel(b, x, y))) {
                if (count++ == 0) first_x = x, first_y = y;
            }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at x " + std::to_string(first_x) + " y " +
           std::to_string(first_y);
}

// The CRTC start address that the last writes of registers 0Ch and 0Dh in the lines set.
int last_start_address(const std::vector<std::string>& lines) {
    int high = -1, low = -1;
    for (const auto& l : lines) {
        if (l.size() != 12 || l.rfind("out 3D4 ", 0) != 0) continue;
        unsigned v = std::stoul(l.substr(8), nullptr, 16);
        if ((v & 0xFF) == 0x0C) high = int(v >> 8);
        if ((v & 0xFF) == 0x0D) low = int(v >> 8);
    }
    return high < 0 || low < 0 ? -1 : high * 256 + low;
}

TEST(Contents, FirstScreen) {
    Session s;
    s.mouse(600, 320);  // the pointer in the bottom panel, away from the markers
    s.shot("first");
    s.key(harness::esc);
    int code = s.run();
    EXPECT_EQ(code, 0);
    const machine::Picture& p = s.pictures["first"];
    ASSERT_EQ(p.width, 640);

    std::vector<int> left = numbers(1, 17), right = numbers(18, 34);
    left[1] = 0;   // article 2 is "empty"
    right[2] = 0;  // article 20 is "emptyness"
    EXPECT_EQ(reader::contents_lines(p, 0), left);
    EXPECT_EQ(reader::contents_lines(p, 1), right);
    // Section pictures 1 and 2 at the top of contents pages 0 and 1, over the page background.
    EXPECT_EQ(reader::colour_at(p, 4, 30), reader::section_colour[1]);
    EXPECT_EQ(reader::colour_at(p, 324, 30), reader::section_colour[2]);
    EXPECT_EQ(reader::colour_at(p, 4, 200), reader::background_colour);
    EXPECT_EQ(reader::colour_at(p, 100, 10), reader::logo_colour);
    EXPECT_EQ(reader::bars(p), (std::vector<BarPlace>{{0, 6}}));
    EXPECT_EQ(reader::page_count_blocks(p), 5);
    EXPECT_EQ(reader::position_blocks(p), 0);
    EXPECT_EQ(reader::colour_at(p, 48, 276), reader::marker_ground_colour);
    // The pointer stands at the mouse.
    EXPECT_EQ(reader::colour_at(p, 600, 320), reader::pointer_colour);
    EXPECT_EQ(s.end_picture().width, 720);  // text mode after Esc
}

struct BarCase {
    const char* name;
    std::vector<std::pair<machine::KeyCode, int>> keys;  // key, times
    int left_page;
    BarPlace bar;
    int position_blocks;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

const BarCase bar_cases[] = {
    {"down_twice", {{harness::down, 2}}, 0, {0, 8}, 0},
    {"up_to_line_0", {{harness::up, 6}}, 0, {0, 0}, 0},
    {"up_at_line_0_stays", {{harness::up, 8}}, 0, {0, 0}, 0},
    {"down_to_line_16_stays", {{harness::down, 12}}, 0, {0, 16}, 0},
    {"right_to_the_right_page", {{harness::right, 1}}, 0, {1, 6}, 0},
    {"right_push_turns_forward", {{harness::right, 2}}, 1, {0, 6}, 1},
    {"left_back_to_the_left_page", {{harness::right, 1}, {harness::left, 1}}, 0, {0, 6}, 0},
    {"left_on_page_0_refused", {{harness::left, 1}}, 0, {0, 6}, 0},
    {"right_to_the_last_pages", {{harness::right, 11}}, 5, {1, 6}, 5},
    {"right_on_page_6_refused", {{harness::right, 13}}, 5, {1, 6}, 5},
    {"left_push_turns_back", {{harness::right, 6}, {harness::left, 1}}, 2, {1, 6}, 2},
    {"keypad_arrows", {{harness::kp6, 3}, {harness::kp2, 1}, {harness::kp8, 2}, {harness::kp4, 1}}, 1, {0, 5}, 1},
};

class BarMoves : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarMoves, PutTheBarAndTheViewWhereTheyBelong) {
    const BarCase& c = GetParam();
    Session s(false);
    for (auto [key, times] : c.keys) s.keys(key, times);
    s.shot("after");
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    const machine::Picture& p = s.pictures["after"];
    EXPECT_EQ(reader::contents_page(p, 0), c.left_page);
    EXPECT_EQ(reader::contents_page(p, 1), c.left_page + 1);
    EXPECT_EQ(reader::bars(p), (std::vector<BarPlace>{c.bar}));
    EXPECT_EQ(reader::position_blocks(p), c.position_blocks);
    EXPECT_EQ(reader::page_count_blocks(p), 5);
    EXPECT_EQ(reader::colour_at(p, 100, 10), reader::logo_colour);
    // The section picture of each contents page in view (none on page 2).
    static const int picture_of_page[7] = {1, 2, 0, 3, 5, 4, 6};
    for (int side = 0; side < 2; ++side) {
        int picture = picture_of_page[c.left_page + side];
        EXPECT_EQ(reader::colour_at(p, 320 * side + 4, 30),
                  picture ? reader::section_colour[picture] : reader::background_colour)
            << "contents page " << c.left_page + side;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BarMoves, ::testing::ValuesIn(bar_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that change nothing leave the picture as it was, the pointer included.
TEST(Contents, RefusedMovesChangeNothingOnTheScreen) {
    struct Case {
        const char* name;
        std::vector<std::pair<machine::KeyCode, int>> setup;
        machine::KeyCode key;
    } cases[] = {
        {"up at line 0", {{harness::up, 6}}, harness::up},
        {"down at line 16", {{harness::down, 10}}, harness::down},
        {"left on page 0", {}, harness::left},
        {"right on page 6", {{harness::right, 11}}, harness::right},
        {"a key without a meaning", {}, {0x1E, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.mouse(200, 150);
        for (auto [key, times] : c.setup) s.keys(key, times);
        s.shot("before");
        s.key(c.key);
        s.shot("after");
        s.key(harness::esc);
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(difference(s.pictures["before"], s.pictures["after"]), "");
    }
}

// Enter on a heading, a blank line, or one of the lines after the last record: nothing happens,
// not even a fade.
TEST(Contents, HeadingsBlankAndRecordlessLinesCannotBeChosen) {
    struct Case {
        const char* name;
        std::vector<std::pair<machine::KeyCode, int>> setup;
    } cases[] = {
        {"dzial", {{harness::up, 6}}},                                       // article 1
        {"empty", {{harness::up, 5}}},                                       // article 2
        {"dzialy", {{harness::right, 1}, {harness::up, 6}}},                 // article 18
        {"emptyness", {{harness::right, 1}, {harness::up, 4}}},              // article 20
        {"line 9 of page 6", {{harness::right, 11}, {harness::down, 3}}},    // k = 112
        {"line 16 of page 6", {{harness::right, 11}, {harness::down, 10}}},  // k = 119
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.mouse(600, 320);
        for (auto [key, times] : c.setup) s.keys(key, times);
        s.shot("before");
        s.mark("before");
        s.key(harness::enter);
        s.mark("after");
        s.shot("after");
        s.key(harness::esc);
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(difference(s.pictures["before"], s.pictures["after"]), "");
        for (const auto& line : s.lines_between("before", "after"))
            ASSERT_NE(line.rfind("out 3C9", 0), 0u) << "the palette changed";
    }
}

// An article opened with Enter and closed with Esc: the contents come back exactly as left,
// and a second Esc ends the program with exit code 0 in text mode.
TEST(Contents, ComeBackFromAnArticleExactlyAsLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<machine::KeyCode, int>> setup;
        int article;
        int left_page;
    } cases[] = {
        {"first bar", {}, 7, 0},
        {"scroll state 2", {{harness::right, 4}, {harness::down, 3}}, 2 * 17 + 9 + 1, 2},
        {"scroll state 1 on the right page", {{harness::right, 7}, {harness::up, 2}}, 4 * 17 + 4 + 1, 3},
        {"after a push back", {{harness::right, 6}, {harness::left, 1}}, 3 * 17 + 6 + 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(false);
        for (auto [key, times] : c.setup) s.keys(key, times);
        s.shot("contents");
        s.mark("contents");
        s.key(harness::enter);
        s.shot("article");
        s.key(harness::esc);
        s.shot("back");
        s.mark("back");
        s.key(harness::esc);
        EXPECT_EQ(s.run(), 0);
        // The same scroll state: the view stands at the same start address as before.
        EXPECT_EQ(last_start_address(s.lines_between("start", "contents")),
                  last_start_address(s.lines_between("start", "back")));
        const machine::Picture& article = s.pictures["article"];
        EXPECT_EQ(reader::article_page(article, 0).article, c.article);
        EXPECT_EQ(reader::article_page(article, 0).page, 0);
        EXPECT_EQ(reader::article_page(article, 1).page, 1);
        EXPECT_EQ(reader::contents_page(s.pictures["contents"], 0), c.left_page);
        EXPECT_EQ(difference(s.pictures["contents"], s.pictures["back"]), "");
        EXPECT_EQ(s.end_picture().width, 720);
    }
}

TEST(Contents, ArticleMarkersAreClearedAndTheContentsMarkersRestored) {
    Session s(false);
    s.keys(harness::right, 6);  // pages 3 and 4, three position blocks
    s.shot("contents");
    s.key(harness::enter);  // article 58: three pages
    s.key(harness::right);
    s.key(harness::right);
    s.shot("article");
    s.key(harness::esc);
    s.shot("back");
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::position_blocks(s.pictures["contents"]), 3);
    EXPECT_EQ(reader::page_count_blocks(s.pictures["article"]), 2);
    EXPECT_EQ(reader::position_blocks(s.pictures["article"]), 2);
    EXPECT_EQ(reader::position_blocks(s.pictures["back"]), 3);
    EXPECT_EQ(reader::page_count_blocks(s.pictures["back"]), 5);
    // Blocks cleared beyond the drawn ones show colour 4, the colour of the panel behind them.
    EXPECT_EQ(reader::colour_at(s.pictures["back"], 48 + 4 * 3, 279), reader::marker_ground_colour);
}

// Mouse positions: pixel x and scan line y of the host pointer; the program sees byte column
// x / 8 and virtual row y + 100.
constexpr int title_x = 80;  // byte column 10
inline int line_y(int line) { return 36 + 12 * line + 5; }

TEST(Contents, ClickOnATitleOpensItAndTheBarStaysWhereItWas) {
    Session s;
    s.mouse(title_x, line_y(3));  // article 4 on the left page
    s.shot("before");
    s.click();
    s.shot("article");
    s.click(1);  // the right button closes it
    s.shot("back");
    s.mouse(340, line_y(10));  // article 28 on the right page
    s.click();
    s.shot("article 28");
    s.key(harness::esc);
    s.shot("back 28");
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::article_page(s.pictures["article"], 0).article, 4);
    EXPECT_EQ(reader::bars(s.pictures["back"]), (std::vector<BarPlace>{{0, 6}}));
    EXPECT_EQ(reader::article_page(s.pictures["article 28"], 0).article, 28);
    EXPECT_EQ(reader::bars(s.pictures["back 28"]), (std::vector<BarPlace>{{0, 6}}));
    EXPECT_EQ(reader::contents_page(s.pictures["back 28"], 0), 0);
}

// Clicks outside the three regions, and the right button anywhere, do nothing.
TEST(Contents, ClicksOutsideTheRegionsDoNothing) {
    struct Case {
        int x, y, button;
    } cases[] = {
        {title_x, 36, 0},         // virtual row 136
        {title_x, 239, 0},        // virtual row 339
        {8, line_y(5), 0},        // byte column 1
        {304, line_y(5), 0},      // 38
        {312, line_y(5), 0},      // 39
        {320, line_y(5), 0},      // 40
        {624, line_y(5), 0},      // 78
        {title_x, line_y(3), 1},  // right button on a title
        {632, line_y(3), 1},      // right button on column 79
        {632, 245, 0},            // column 79 below the edge rows (virtual row 345)
        {0, 300, 0},              // column 0 in the bottom panel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y) + " button " + std::to_string(c.button));
        Session s;
        s.mouse(c.x, c.y);
        s.shot("before");
        s.click(c.button);
        s.shot("after");
        s.key(harness::esc);
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(difference(s.pictures["before"], s.pictures["after"]), "");
    }
}

// Holding the left button on the edge columns moves the bar one step per pass, turning pages.
TEST(Contents, HeldButtonOnTheEdgeColumnsKeepsMovingTheBar) {
    Session s;
    s.mouse(632, 150);
    s.hold_button(0, 600);
    s.shot("right edge");
    s.mouse(0, 27);
    s.hold_button(0, 600);
    s.shot("left edge");
    s.key(harness::esc);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(reader::contents_page(s.pictures["right edge"], 0), 5);
    EXPECT_EQ(reader::bars(s.pictures["right edge"]), (std::vector<BarPlace>{{1, 6}}));
    EXPECT_EQ(reader::contents_page(s.pictures["left edge"], 0), 0);
    EXPECT_EQ(reader::bars(s.pictures["left edge"]), (std::vector<BarPlace>{{0, 6}}));
    EXPECT_EQ(reader::position_blocks(s.pictures["left edge"]), 0);
}

}  // namespace
