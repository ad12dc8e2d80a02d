#include "kit/preview/preview_plan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <set>

#include "common/ascii_text.h"
#include "common/magazine_format.h"

namespace kit {

namespace {

namespace f = vorx::format;

constexpr int contents_pages = 7;
constexpr int last_left_page = contents_pages - 2;  // the contents' page_count is 6
constexpr int first_bar_line = 6;

// The contents loop as the keys move it: the left page in view, the bar's page in view (0 left,
// 1 right) and its line.
struct View {
    int left = 0;
    int column = 0;
    int line = first_bar_line;
    int bar_page() const { return left + column; }
};

struct Step {
    const char* key;
    View to;
};

// What kp4 and kp6 do (move_bar_left and move_bar_right): across the two pages, and past the
// outer edge a turn, after which the bar stands on the page it was on.
Step left_of(const View& v) {
    View to = v;
    if (v.column == 1)
        to.column = 0;
    else if (v.left > 0)
        to.left = v.left - 1, to.column = 1;
    return {"kp4", to};
}
Step right_of(const View& v) {
    View to = v;
    if (v.column == 0)
        to.column = 1;
    else if (v.left < last_left_page)
        to.left = v.left + 1, to.column = 0;
    return {"kp6", to};
}

// The fewest key presses from `from` to a view that `goal` takes (turns cost the most), by a
// search over the twelve views of the bar's page.
std::vector<Step> path_to(const View& from, const std::function<bool(const View&)>& goal) {
    auto index = [](const View& v) { return v.left * 2 + v.column; };
    std::array<int, 12> cost;
    cost.fill(-1);
    std::array<std::vector<Step>, 12> path;
    // A column move costs a frame, a turn 41: the costs are relaxed until they settle.
    std::deque<View> queue{from};
    cost[size_t(index(from))] = 0;
    while (!queue.empty()) {
        View v = queue.front();
        queue.pop_front();
        for (const Step& s : {left_of(v), right_of(v)}) {
            const int c = cost[size_t(index(v))] + (s.to.left != v.left ? 41 : 1);
            const size_t i = size_t(index(s.to));
            if (cost[i] >= 0 && cost[i] <= c) continue;
            cost[i] = c;
            path[i] = path[size_t(index(v))];
            path[i].push_back(s);
            queue.push_back(s.to);
        }
    }
    int best_cost = -1;
    std::vector<Step> best_path;
    for (int left = 0; left <= last_left_page; ++left)
        for (int column = 0; column < 2; ++column) {
            View v{left, column, from.line};
            const size_t i = size_t(index(v));
            if (cost[i] < 0 || !goal(v)) continue;
            if (best_cost < 0 || cost[i] < best_cost) best_cost = cost[i], best_path = path[i];
        }
    return best_path;
}

struct ScriptWriter {
    std::string text = "# vorxkit preview: every page as the reader shows it\nidle\npress n\nidle\n";
    int shots = 0;
    void press(const char* key) { text += std::string("press ") + key + "\nidle\n"; }
    int shot() {
        text += "shot " + shot_name(shots) + "\n";
        return shots++;
    }
};

}  // namespace

std::string shot_name(int shot) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", shot);
    return name;
}

int article_pages(uint64_t size) {
    const uint64_t held = std::min<uint64_t>(size, f::text_bytes);
    return std::max(1, int((held + f::text_page_bytes - 1) / f::text_page_bytes));
}

PreviewPlan plan_preview(const std::vector<StoredRecord>& records,
                         const std::function<std::optional<uint64_t>(const std::string&)>& entry_size) {
    PreviewPlan plan;
    ScriptWriter script;
    View view;
    auto go = [&](const std::function<bool(const View&)>& goal) {
        for (const Step& s : path_to(view, goal)) {
            script.press(s.key);
            view = s.to;
        }
    };
    std::vector<PlannedPage> contents, articles;
    std::set<std::string> seen;
    for (int page = 0; page < contents_pages; ++page) {
        // The page in view with the bar on the other one.
        go([&](const View& v) { return (v.left == page || v.left + 1 == page) && v.bar_page() != page; });
        PlannedPage p;
        p.contents_page = page;
        p.shot = script.shot();
        p.side = page - view.left;
        contents.push_back(p);
        for (int line = 0; line < int(f::text_page_lines); ++line) {
            const size_t k = size_t(page) * f::text_page_lines + size_t(line);
            if (k >= records.size() || !records[k].is_article()) continue;
            const std::string name = records[k].name();
            if (!seen.insert(vorx::ascii_upper(name)).second) continue;
            const std::optional<uint64_t> size = name.empty() ? std::nullopt : entry_size(name);
            if (!size) {
                plan.absent.push_back(name);
                continue;
            }
            go([&](const View& v) { return v.bar_page() == page; });
            for (; view.line < line; ++view.line) script.press("kp2");
            for (; view.line > line; --view.line) script.press("kp8");
            script.press("enter");
            const int pages = article_pages(*size);
            for (int n = 0; n < pages; ++n) {
                if (n >= 2) script.press("kp6");
                PlannedPage a;
                a.kind = PlannedPage::Kind::article;
                a.contents_page = page;
                a.record = int(k);
                a.entry = name;
                a.page = n;
                a.pages = pages;
                a.side = n == 0 ? 0 : 1;
                a.shot = n == 1 ? articles.back().shot : script.shot();
                articles.push_back(a);
            }
            script.press("esc");
        }
    }
    script.press("esc");
    plan.script = script.text;
    plan.shots = script.shots;
    plan.pages = contents;
    plan.pages.insert(plan.pages.end(), articles.begin(), articles.end());
    return plan;
}

}  // namespace kit
