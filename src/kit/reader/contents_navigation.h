// Where the keys take the reader's contents: which contents line the bar stands on, and which
// pages are in view. The contents show two of their seven pages side by side, the selection bar
// on one of them; the keypad's arrows move it (kp4 and kp6 across the pages, turning the view
// past its outer edge; kp2 and kp8 down and up the lines), Enter opens the article of its line,
// Esc leaves an article for the contents as they were, and kp6 in an article turns one page on.
// The reader starts with pages 0 and 1 in view, the bar on line 6 of page 0, once the setup
// question is answered.
#pragma once

#include <functional>
#include <vector>

namespace kit {

constexpr int contents_view_pages = 7;
constexpr int last_left_page = contents_view_pages - 2;
constexpr int first_bar_line = 6;

// The keys, by the reader's key names.
constexpr const char* setup_answer_key = "n";  // keeps the setup as it is
constexpr const char* open_article_key = "enter";
constexpr const char* leave_key = "esc";  // an article for the contents, the contents for DOS
constexpr const char* next_article_page_key = "kp6";

// The contents as the keys leave them: the left page in view, the bar's page in view (0 left, 1
// right) and its line. Zeroed but for the line, it is the reader's start.
struct ContentsView {
    int left = 0;
    int column = 0;
    int line = first_bar_line;
    int bar_page() const { return left + column; }
};

struct ContentsStep {
    const char* key;
    ContentsView to;
};

// What kp4 and kp6 do: across the two pages, and past the outer edge a turn, after which the bar
// stands on the page it was on.
ContentsStep bar_left(const ContentsView& view);
ContentsStep bar_right(const ContentsView& view);

// The fewest key presses from `from` to a view that `goal` takes, a turn costing as much as the
// reader's 41 frames of it against a column move's one; nothing when `from` is one.
std::vector<ContentsStep> steps_to(const ContentsView& from, const std::function<bool(const ContentsView&)>& goal);

// The steps that put the bar on a line of a contents page: to the page, then down or up.
std::vector<ContentsStep> steps_to_line(const ContentsView& from, int page, int line);

// The view the steps leave, `from` when there are none.
ContentsView view_after(const ContentsView& from, const std::vector<ContentsStep>& steps);

}  // namespace kit
