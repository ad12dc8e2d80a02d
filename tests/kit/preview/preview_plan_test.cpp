// The preview's plan: which pictures show every page, and how the script's keys get there.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "kit/formats/contents_table.h"
#include "kit/preview/preview_plan.h"

namespace {

using kit::PlannedPage;

std::vector<kit::StoredRecord> table(const std::string& contents) {
    return kit::read_contents_table(kit::build_contents_table(kit::parse_contents(contents)));
}

// The contents loop and the article viewer, as the keys of a plan's script move them: the bar
// must stand on the page of each article Enter opens, and no picture of a contents page may
// show the bar on the page cut from it.
struct Replay {
    int left = 0, column = 0, line = 6;
    bool in_article = false;
    int article_left = 0;
    std::vector<std::string> opened;                // the entry each Enter opened
    std::map<int, std::pair<int, int>> shot_views;  // shot -> (left page, bar page) on the contents
    std::map<int, int> article_shot_left;           // shot -> the article's left page
};

Replay replay(const kit::PreviewPlan& plan, const std::vector<kit::StoredRecord>& records) {
    Replay r;
    std::istringstream in(plan.script);
    int shot = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("press ", 0) == 0) {
            const std::string key = line.substr(6);
            if (r.in_article) {
                if (key == "kp6") ++r.article_left;
                if (key == "esc") r.in_article = false;
                continue;
            }
            if (key == "kp6") {
                if (r.column == 0)
                    r.column = 1;
                else if (r.left < 5)
                    ++r.left, r.column = 0;
            } else if (key == "kp4") {
                if (r.column == 1)
                    r.column = 0;
                else if (r.left > 0)
                    --r.left, r.column = 1;
            } else if (key == "kp2") {
                r.line = std::min(16, r.line + 1);
            } else if (key == "kp8") {
                r.line = std::max(0, r.line - 1);
            } else if (key == "enter") {
                r.opened.push_back(records[size_t((r.left + r.column) * 17 + r.line)].name());
                r.in_article = true;
                r.article_left = 0;
            }
        } else if (line.rfind("shot ", 0) == 0) {
            EXPECT_EQ(line.substr(5), kit::shot_name(shot));
            if (r.in_article)
                r.article_shot_left[shot] = r.article_left;
            else
                r.shot_views[shot] = {r.left, r.left + r.column};
            ++shot;
        }
    }
    EXPECT_EQ(shot, plan.shots);
    return r;
}

TEST(PreviewPlan, EveryPageOnceFromAPictureThatShowsIt) {
    // Articles on pages 0, 2 (the right page of the first view and beyond), 6, one named twice,
    // one the archive lacks.
    std::string contents = "\n\n\n= Start\n\n\nFirst | a.txt\nSecond | b.txt\n\\f\n= One\n\\f\nThird | c.txt\n";
    contents += "Again | a.txt\nLost | lost.txt\n\\f\n= Three\n\\f\n= Four\n\\f\n= Five\n\\f\n";
    contents += std::string(8, '\n') + "Last | d.txt\n";  // the last record, 111
    const std::vector<kit::StoredRecord> records = table(contents);
    const std::map<std::string, uint64_t> sizes = {
        {"a.txt", 680}, {"b.txt", 3 * 680 - 2}, {"c.txt", 0}, {"d.txt", 5000}};
    kit::PreviewPlan plan = kit::plan_preview(records, [&](const std::string& name) -> std::optional<uint64_t> {
        auto it = sizes.find(name);
        return it == sizes.end() ? std::nullopt : std::optional<uint64_t>(it->second);
    });
    EXPECT_EQ(plan.absent, std::vector<std::string>{"lost.txt"});
    Replay r = replay(plan, records);
    EXPECT_EQ(r.opened, (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
    std::map<std::string, int> pages;
    int contents_pages = 0;
    for (const PlannedPage& p : plan.pages) {
        if (p.kind == PlannedPage::Kind::contents) {
            EXPECT_EQ(p.contents_page, contents_pages++);
            const auto [left, bar] = r.shot_views.at(p.shot);
            EXPECT_EQ(left + p.side, p.contents_page);  // the page is in view on that side
            EXPECT_NE(bar, p.contents_page);            // and the bar is on the other one
        } else {
            EXPECT_EQ(p.page, pages[p.entry]++);
            const int left = r.article_shot_left.at(p.shot);
            EXPECT_EQ(left + p.side, p.page) << p.entry;
        }
    }
    EXPECT_EQ(contents_pages, 7);
    EXPECT_EQ(pages, (std::map<std::string, int>{{"a.txt", 1}, {"b.txt", 3}, {"c.txt", 1}, {"d.txt", 8}}));
    // Contents pages first, then the articles in the contents' order; the script leaves with Esc.
    EXPECT_EQ(plan.pages[7].entry, "a.txt");
    EXPECT_EQ(plan.pages.back().entry, "d.txt");
    EXPECT_TRUE(std::regex_search(plan.script, std::regex("press esc\nidle\npress esc\nidle\n$")));
}

TEST(PreviewPlan, ArticlePagesAreThoseThatHoldText) {
    const std::pair<uint64_t, int> cases[] = {
        {0, 1}, {40, 1}, {678, 1}, {680, 1}, {681, 2}, {2 * 680 - 2, 2}, {30000, 45}, {30001, 45}, {90000, 45},
    };
    for (auto [size, pages] : cases) EXPECT_EQ(kit::article_pages(size), pages) << size;
}

}  // namespace
