// Where the keys take the reader's contents: the bar moved to a contents line from where it
// stands, across the two pages in view and the turns past their edge, then down or up.
#include <gtest/gtest.h>

#include <string>

#include "kit/reader/contents_navigation.h"
#include "kit/reader/reader_script.h"

namespace {

using kit::ContentsStep;
using kit::ContentsView;

std::string keys_of(const std::vector<ContentsStep>& steps) {
    std::string keys;
    for (const ContentsStep& s : steps) keys += (keys.empty() ? "" : " ") + std::string(s.key);
    return keys;
}

std::string repeated(const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += (keys.empty() ? "" : " ") + key;
    return keys;
}

struct LineCase {
    ContentsView from;
    int page, line;
    std::string keys;
    ContentsView to;
};

TEST(ContentsNavigation, TheBarReachesEachLineByTheFewestKeys) {
    const ContentsView start;
    const LineCase cases[] = {
        {start, 0, 6, "", {0, 0, 6}},
        {start, 0, 3, "kp8 kp8 kp8", {0, 0, 3}},
        {start, 1, 6, "kp6", {0, 1, 6}},
        // Past the right page's edge the view turns and the bar stays on its page, now the left.
        {start, 2, 8, "kp6 kp6 kp6 kp2 kp2", {1, 1, 8}},
        {start, 6, 16, repeated("kp6", 11) + " " + repeated("kp2", 10), {5, 1, 16}},
        {{3, 1, 0}, 0, 0, repeated("kp4", 7), {0, 0, 0}},
        {{2, 0, 5}, 3, 5, "kp6", {2, 1, 5}},
        {{2, 1, 5}, 2, 4, "kp4 kp8", {2, 0, 4}},
        {{5, 1, 16}, 6, 0, repeated("kp8", 16), {5, 1, 0}},
    };
    for (const LineCase& c : cases) {
        const std::vector<ContentsStep> steps = kit::steps_to_line(c.from, c.page, c.line);
        const ContentsView to = kit::view_after(c.from, steps);
        const std::string where = "from " + std::to_string(c.from.left) + "/" + std::to_string(c.from.column) + "/" +
                                  std::to_string(c.from.line) + " to page " + std::to_string(c.page) + " line " +
                                  std::to_string(c.line);
        EXPECT_EQ(keys_of(steps), c.keys) << where;
        EXPECT_EQ(to.left, c.to.left) << where;
        EXPECT_EQ(to.column, c.to.column) << where;
        EXPECT_EQ(to.line, c.to.line) << where;
        EXPECT_EQ(to.bar_page(), c.page) << where;
    }
}

TEST(ContentsNavigation, AtTheOuterEdgesTheBarStays) {
    const ContentsView first{0, 0, 6}, last{5, 1, 6};
    EXPECT_EQ(kit::bar_left(first).to.bar_page(), 0);
    EXPECT_EQ(kit::bar_right(last).to.bar_page(), 6);
    EXPECT_EQ(kit::bar_right(last).to.left, 5);
}

TEST(ContentsNavigation, AGoalIsReachedAtTheNearestViewThatMeetsIt) {
    // A contents page in view with the bar on the other page, as a picture of the page wants it.
    struct Case {
        ContentsView from;
        int page;
        std::string keys;
    };
    const Case cases[] = {
        {{0, 0, 6}, 0, "kp6"},
        {{0, 0, 6}, 1, ""},
        {{0, 1, 6}, 2, "kp6"},  // a turn: pages 1 and 2 in view, the bar on 1
        {{2, 1, 6}, 2, ""},     // pages 2 and 3, the bar on 3
        {{3, 0, 6}, 2, "kp4"},  // a turn back: pages 2 and 3, the bar on 3
        {{0, 0, 6}, 6, repeated("kp6", 10)},
    };
    for (const Case& c : cases) {
        const int page = c.page;
        const std::vector<ContentsStep> steps = kit::steps_to(c.from, [&](const ContentsView& v) {
            return (v.left == page || v.left + 1 == page) && v.bar_page() != page;
        });
        EXPECT_EQ(keys_of(steps), c.keys) << "page " << page;
        const ContentsView to = kit::view_after(c.from, steps);
        EXPECT_TRUE(to.left == page || to.left + 1 == page) << "page " << page;
        EXPECT_NE(to.bar_page(), page);
    }
}

TEST(ReaderScript, EachKeyIsPressedAndTheReaderLetRunUntilItWaits) {
    kit::ReaderScript script;
    kit::add_comment(script, "to line 5 of page 1");
    kit::answer_setup_question(script);
    kit::press_keys(script, kit::steps_to_line(ContentsView(), 1, 5));
    kit::write_link(script, "links/0");
    EXPECT_EQ(script.text,
              "# to line 5 of page 1\nidle\npress n\nidle\npress kp6\nidle\npress kp8\nidle\nlink links/0\n");
}

}  // namespace
