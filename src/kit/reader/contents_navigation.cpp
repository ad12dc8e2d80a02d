/*
 * Works out key presses for the contents without running the reader: each move is a pure function
 * from one ContentsView to the next. steps_to searches the views through bar_left and bar_right,
 * and steps_to_line adds the moves along the lines. Each step carries the whole view it leads to,
 * so a path's last step tells where it ends.
 */
#include "kit/reader/contents_navigation.h"

#include <array>
#include <deque>

namespace kit {

namespace {

constexpr int column_cost = 1, turn_cost = 41;
// Six left pages by two columns, 12 views; the line is no part of a view's index, as kp4 and kp6
// keep it.
constexpr size_t views = size_t(last_left_page + 1) * 2;

size_t index_of(const ContentsView& v) { return size_t(v.left * 2 + v.column); }

}  // namespace

// From left 3, column 0 the turn gives left 2, column 1: still page 3. At left 0, column 0 the
// view comes back unchanged.
ContentsStep bar_left(const ContentsView& view) {
    ContentsView to = view;
    if (view.column == 1)
        to.column = 0;
    else if (view.left > 0)
        to.left = view.left - 1, to.column = 1;
    return {"kp4", to};
}

ContentsStep bar_right(const ContentsView& view) {
    ContentsView to = view;
    if (view.column == 0)
        to.column = 1;
    else if (view.left < last_left_page)
        to.left = view.left + 1, to.column = 0;
    return {"kp6", to};
}

// An empty result also comes back when no reachable view meets the goal. From the start to page 2
// the path is three kp6, costing 1 + 41 + 1 = 43.
std::vector<ContentsStep> steps_to(const ContentsView& from, const std::function<bool(const ContentsView&)>& goal) {
    std::array<int, views> cost;
    cost.fill(-1);
    std::array<std::vector<ContentsStep>, views> path;
    // The costs are relaxed until they settle.
    std::deque<ContentsView> queue{from};
    cost[index_of(from)] = 0;
    while (!queue.empty()) {
        const ContentsView v = queue.front();
        queue.pop_front();
        for (const ContentsStep& s : {bar_left(v), bar_right(v)}) {
            const int c = cost[index_of(v)] + (s.to.left != v.left ? turn_cost : column_cost);
            const size_t i = index_of(s.to);
            // Drops presses at the outer ends, which lead back to the same view at a higher cost;
            // without this the queue would never empty.
            if (cost[i] >= 0 && cost[i] <= c) continue;
            cost[i] = c;
            path[i] = path[index_of(v)];
            path[i].push_back(s);
            queue.push_back(s.to);
        }
    }
    int best_cost = -1;
    std::vector<ContentsStep> best_path;
    for (int left = 0; left <= last_left_page; ++left)
        for (int column = 0; column < 2; ++column) {
            const ContentsView v{left, column, from.line};
            const size_t i = index_of(v);
            if (cost[i] < 0 || !goal(v)) continue;
            if (best_cost < 0 || cost[i] < best_cost) best_cost = cost[i], best_path = path[i];
        }
    return best_path;
}

// The page has to be 0 to 6, and the line is not checked against the page's lines.
std::vector<ContentsStep> steps_to_line(const ContentsView& from, int page, int line) {
    std::vector<ContentsStep> steps = steps_to(from, [&](const ContentsView& v) { return v.bar_page() == page; });
    ContentsView v = view_after(from, steps);
    while (v.line != line) {
        const bool down = v.line < line;
        v.line += down ? 1 : -1;
        steps.push_back({down ? "kp2" : "kp8", v});
    }
    return steps;
}

ContentsView view_after(const ContentsView& from, const std::vector<ContentsStep>& steps) {
    return steps.empty() ? from : steps.back().to;
}

}  // namespace kit
