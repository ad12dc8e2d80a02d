/*
 * Turns a contents table into one key script for the reader and a list saying which picture, and
 * which half of it, holds each page. The script and a model of the contents view advance together,
 * so each bar move is worked out from where the last one ended. Articles are pictured in the
 * script right after the contents page that lists them, but the finished plan lists the contents
 * pages first.
 */
#include "kit/preview/preview_plan.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/ascii_text.h"
#include "common/magazine_format.h"
#include "kit/reader/contents_navigation.h"
#include "kit/reader/reader_script.h"

namespace kit {

namespace {

namespace f = vorx::format;

// The script as it is written, and where it leaves the contents.
struct PlanScript {
    ReaderScript script;
    int shots = 0;
    ContentsView view;
};

// Writes the keys and applies them to the view in one go; if the two parted, the next steps would
// be worked out from the wrong place.
void move_bar(PlanScript& s, const std::vector<ContentsStep>& steps) {
    press_keys(s.script, steps);
    s.view = view_after(s.view, steps);
}

int take_numbered_shot(PlanScript& s) {
    take_shot(s.script, shot_name(s.shots));
    return s.shots++;
}

// The contents page in view, pictured while the bar stands on the other page.
PlannedPage picture_contents_page(PlanScript& s, int page) {
    move_bar(s, steps_to(s.view, [&](const ContentsView& v) { return shows_contents_page_clear(v, page); }));
    PlannedPage p;
    p.contents_page = page;
    p.shot = take_numbered_shot(s);
    // 0 when the page is the left one in view, 1 when it is the right.
    p.side = page - s.view.left;
    return p;
}

// The article of a contents record opened from its line, each of its pages pictured as the turns
// bring it to the right (the first two in one picture), then left for the contents.
std::vector<PlannedPage> picture_article(PlanScript& s, int record, const std::string& entry, int pages) {
    const int page = record / int(f::text_page_lines);
    move_bar(s, steps_to_line(s.view, page, record % int(f::text_page_lines)));
    press_key(s.script, open_article_key);
    std::vector<PlannedPage> shown;
    for (int n = 0; n < pages; ++n) {
        if (n >= 2) press_key(s.script, next_article_page_key);  // see turns_to_picture
        PlannedPage a;
        a.kind = PlannedPage::Kind::article;
        a.contents_page = page;
        a.record = record;
        a.entry = entry;
        a.page = n;
        a.pages = pages;
        a.side = n == 0 ? 0 : 1;
        // Page 1 shares page 0's picture, so four pages take three pictures and two turns.
        a.shot = n == 1 ? shown.back().shot : take_numbered_shot(s);
        shown.push_back(a);
    }
    // The view is left as it was: the plan counts on the contents coming back with the bar on this
    // article's line.
    press_key(s.script, leave_key);
    return shown;
}

}  // namespace

bool shows_contents_page_clear(const ContentsView& view, int page) {
    return (view.left == page || view.left + 1 == page) && view.bar_page() != page;
}

// Pages count from 0: pages 0 and 1 need no turn, page 2 one, page 3 two.
int turns_to_picture(int page) { return std::max(page - 1, 0); }

std::string shot_name(int shot) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", shot);
    return name;
}

int article_pages(uint64_t size) {
    // Capped before the division, which rounds up: one byte over a full page makes two pages, and
    // an empty entry still has one.
    const uint64_t held = std::min<uint64_t>(size, f::text_bytes);
    return std::max(1, int((held + f::text_page_bytes - 1) / f::text_page_bytes));
}

PreviewPlan plan_preview(const std::vector<StoredRecord>& records,
                         const std::function<std::optional<uint64_t>(const std::string&)>& entry_size) {
    PreviewPlan plan;
    PlanScript s;
    add_comment(s.script, "vorxkit preview: every page as the reader shows it");
    answer_setup_question(s.script);
    std::vector<PlannedPage> articles;
    std::set<std::string> seen;
    for (int page = 0; page < contents_view_pages; ++page) {
        plan.pages.push_back(picture_contents_page(s, page));
        for (int line = 0; line < int(f::text_page_lines); ++line) {
            const size_t k = size_t(page) * f::text_page_lines + size_t(line);
            if (k >= records.size() || !records[k].is_article()) continue;
            const std::string name = records[k].name();
            // Marked as seen before the lookup, so a name repeated in any letter case is pictured,
            // or reported absent, once.
            if (!seen.insert(vorx::ascii_upper(name)).second) continue;
            const std::optional<uint64_t> size = name.empty() ? std::nullopt : entry_size(name);
            if (!size) {
                plan.absent.push_back(name);
                continue;
            }
            const std::vector<PlannedPage> shown = picture_article(s, int(k), name, article_pages(*size));
            articles.insert(articles.end(), shown.begin(), shown.end());
        }
    }
    press_key(s.script, leave_key);
    plan.script = s.script.text;
    plan.shots = s.shots;
    plan.pages.insert(plan.pages.end(), articles.begin(), articles.end());
    return plan;
}

}  // namespace kit
