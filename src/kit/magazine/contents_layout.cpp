/*
 * Turns the stored contents table into layout records and warns where the reader's contents
 * screens would not look or act as meant. A record's index is its place: divided by page_lines it
 * gives the page, and the remainder gives the line, both from 0. So contents_layout must yield one
 * layout record per stored record, in the same order. It also notes the empty articles, which lets
 * layout_warnings work without the archive.
 */
#include "kit/magazine/contents_layout.h"

#include <algorithm>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/magazine_format.h"

namespace kit {

namespace {

constexpr size_t page_lines = vorx::format::text_page_lines;

// A blank record shows nothing even when its title holds text, and a title of spaces counts as
// none.
bool shows_text(const LayoutRecord& r) {
    return r.kind != LayoutRecord::blank && r.title.find_first_not_of(' ') != std::string::npos;
}

std::string quoted_title(const LayoutRecord& r, CodePage page) { return '"' + shown_title(r.title, page) + '"'; }

std::string place(size_t record) {
    return "contents page " + std::to_string(record / page_lines) + ", line " + std::to_string(record % page_lines);
}

}  // namespace

std::vector<LayoutRecord> contents_layout(const std::vector<StoredRecord>& records,
                                          const std::function<bool(const std::string& entry)>& entry_is_empty) {
    std::vector<LayoutRecord> layout;
    for (const StoredRecord& r : records) {
        LayoutRecord lr;
        // Whatever starts with neither keyword is an article, even without an entry name.
        lr.kind = r.starts_with(keyword_empty)     ? LayoutRecord::blank
                  : r.starts_with(keyword_heading) ? LayoutRecord::heading
                                                   : LayoutRecord::article;
        lr.title = r.title;
        // The callback is asked only about articles that have a name, so it need not handle an
        // empty one.
        lr.empty_article = lr.kind == LayoutRecord::article && !r.name().empty() && entry_is_empty(r.name());
        layout.push_back(lr);
    }
    return layout;
}

std::vector<LayoutRecord> contents_layout(const std::vector<StoredRecord>& records, const ArchiveReader& archive) {
    return contents_layout(records, [&](const std::string& entry) {
        const DirectoryRecord* r = archive.find(entry);
        // An entry that is not in the archive is not called empty; check_contents reports it as
        // missing.
        return r && r->size == 0;
    });
}

std::string shown_title(const std::string& title, CodePage page) {
    return decode_to_utf8(page, std::string(vorx::trim(title, " ")));
}

// True for pages 0, 1, 3, 4, 5 and 6.
bool has_section_picture(int page) { return page >= 0 && page <= 6 && page != 2; }

// "2", "2 and 4", "2, 3 and 4".
std::string listed(const std::vector<int>& numbers) {
    std::string s;
    for (size_t i = 0; i < numbers.size(); ++i)
        s += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    return s;
}

std::vector<LayoutWarning> layout_warnings(const std::vector<LayoutRecord>& records, CodePage code_page) {
    std::vector<LayoutWarning> out;
    std::vector<int> empty_pages;
    size_t first_empty = 0;
    for (int page = 0; page < contents_pages; ++page) {
        const size_t first = size_t(page) * page_lines;
        // On a page past the last record, end is not above first, so both loops do nothing, and
        // the test on first below keeps that page from being called empty.
        const size_t end = std::min(records.size(), first + page_lines);
        bool any = false;
        // An article without a title still counts, since the selection bar can open it.
        for (size_t k = first; k < end; ++k)
            any = any || shows_text(records[k]) || records[k].kind == LayoutRecord::article;
        if (!any && first < records.size()) {
            if (empty_pages.empty()) first_empty = first;
            empty_pages.push_back(page);
        }
        for (size_t k = first; k < end; ++k) {
            const LayoutRecord& r = records[k];
            const size_t line = k - first;
            // Only text can be hidden by the picture, so blank lines are the way to keep its place
            // free.
            if (has_section_picture(page) && line < size_t(covered_lines) && shows_text(r))
                out.push_back({k, std::string(r.kind == LayoutRecord::heading ? "heading " : "title ") +
                                      quoted_title(r, code_page) + " on " + place(k) +
                                      " lies under the page's section picture (lines 0 to 2)"});
            // Not an else branch: a heading on this line can give both this warning and the one
            // above.
            if (page == 0 && line == size_t(bar_start_line) && r.kind != LayoutRecord::article)
                out.push_back({k, "the selection bar starts on " + place(k) +
                                      ", which holds no article: Enter there opens nothing"});
            if (r.kind == LayoutRecord::article && r.empty_article)
                out.push_back({k, "article " + quoted_title(r, code_page) + " on " + place(k) +
                                      " has no text: its pages are empty"});
        }
    }
    // Pages that show nothing, in one line (a short issue leaves several), at the first of them.
    if (empty_pages.size() == 1) {
        // The range counts records from 1 and stops at the table's end when the page is not full.
        const size_t first = size_t(empty_pages[0]) * page_lines;
        out.push_back({first, "contents page " + listed(empty_pages) + " (records " + std::to_string(first + 1) +
                                  " to " + std::to_string(std::min(records.size(), first + page_lines)) +
                                  ") shows no line at all"});
    } else if (!empty_pages.empty()) {
        // Tied to the first empty page's first record, so the sort by record puts it there.
        out.push_back({first_empty, "contents pages " + listed(empty_pages) + " show no line at all"});
    }
    // Records past page 6 are never shown (the table holds 111, pages 0..6 show 119 lines).
    std::stable_sort(out.begin(), out.end(),
                     [](const LayoutWarning& a, const LayoutWarning& b) { return a.record < b.record; });
    return out;
}

}  // namespace kit
