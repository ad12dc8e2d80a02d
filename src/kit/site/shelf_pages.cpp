/*
 * Makes the shelf's HTML: a paged list of issues with a search form at the top. sort_shelf orders
 * the items; shelf_pages cuts the list in the order it is given, so sorting has to come first.
 * File names and links between pages both come from shelf_page_file, which keeps them in
 * agreement. Titles, names and addresses go through html_escape, while the texts of SiteWords are
 * inserted as they stand and so must already be fit for HTML.
 */
#include "kit/site/shelf_pages.h"

#include <algorithm>
#include <tuple>

#include "kit/site/export_site.h"
#include "kit/site/search_terms.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

// Placed after export_style in each page, so on equal terms these rules win. The variables --line
// and --soft are used here but not defined here.
const char* const shelf_style =
    R"(.shelf { list-style: none; padding: 0; display: grid; grid-template-columns: repeat(auto-fill, minmax(15rem, 1fr)); gap: 1.2rem; }
.shelf li { margin: 0; }
.shelf .name { display: block; font-weight: bold; margin: .3rem 0 0; }
.shelf .cover-missing { display: flex; align-items: center; justify-content: center; aspect-ratio: 8 / 5; border: 1px dashed var(--line); color: var(--soft); }
form.search { display: flex; flex-wrap: wrap; gap: .5rem; align-items: center; margin: .8rem 0 1rem; }
form.search input { flex: 1 1 12rem; font: inherit; padding: .35rem .5rem; }
form.search button { font: inherit; padding: .35rem .8rem; }
#results ol { padding-left: 1.4rem; }
#results li { margin: 0 0 .9rem; }
#results .where { color: var(--soft); font-size: .9rem; }
#results .snippet { margin: .15rem 0 0; }
#results button.more { font: inherit; padding: .3rem .8rem; margin: 0 0 1rem; }
nav.pages ul { gap: .4rem .9rem; }
nav.pages [aria-current] { font-weight: bold; text-decoration: none; }
mark { background: #ffe27a; color: #000; }
)";

// Text compared without letter case or diacritics, a number as a number ("9" before "10").
std::string sort_text(const std::string& s) {
    // A space follows each word and sorts before letters and digits, so "ab c" comes before "abc".
    // Punctuation is gone, as only the words are kept.
    std::string folded;
    for (const std::string& w : folded_words(s)) folded += w + " ";
    std::string out;
    for (size_t i = 0; i < folded.size();) {
        if (folded[i] >= '0' && folded[i] <= '9') {
            size_t j = i;
            while (j < folded.size() && folded[j] >= '0' && folded[j] <= '9') ++j;
            std::string digits = folded.substr(i, j - i);
            // Drops leading zeros but leaves at least one digit: "007" becomes "7" and "000"
            // becomes "0".
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            // The count of digits goes in front, so plain text comparison orders numbers by size:
            // "9" becomes "19" and "10" becomes "210". From nine digits on the count stays 9, and
            // such numbers compare as text.
            out += char('0' + std::min<size_t>(digits.size(), 9)) + digits;
            i = j;
        } else {
            out += folded[i++];
        }
    }
    return out;
}

// One issue as two links: the cover and name lead to its own pages, the second link to the reader.
// The list around it is marked as Polish, so the site's own words carry their language themselves.
// The cover's alt is empty because the name stands in the same link.
std::string item_html(const ShelfItem& item, const SiteWords& words) {
    const std::string prefix = "issues/" + item.slug + "/";
    std::string s = "<li>\n<a href=\"" + html_escape(prefix) + "index.html\">";
    if (item.cover)
        s += "<img class=\"cover\" src=\"" + html_escape(prefix) +
             "cover.png\" width=\"320\" height=\"200\" alt=\"\" loading=\"lazy\">";
    else
        s += "<span class=\"cover-missing\" lang=\"" + words.lang + "\">" + words.no_title_picture + "</span>";
    s += "<span class=\"name\">" + html_escape(issue_heading(item.info, item.name)) + "</span></a>\n<a lang=\"" +
         words.lang + "\" href=\"" + html_escape(item.reader) + "\">" + words.open_in_reader + "</a>\n</li>\n";
    return s;
}

// Links to the first, last and nearby pages, the one shown marked.
std::string pages_nav(size_t page, size_t pages, const SiteWords& words) {
    if (pages < 2) return {};
    std::string s = "<nav class=\"pages\" aria-label=\"" + words.shelf_page + "\"><ul>";
    if (page > 1) s += "<li><a href=\"" + shelf_page_file(page - 1) + "\" rel=\"prev\">" + words.previous + "</a></li>";
    size_t shown = 0;
    for (size_t p = 1; p <= pages; ++p) {
        // Keeps the first page, the last and two on either side: page 6 of 12 shows 1 … 4 5 6 7 8
        // … 12. The test is p + 2 < page because page - 2 would wrap around on page 1, the numbers
        // being unsigned.
        if (p != 1 && p != pages && (p + 2 < page || p > page + 2)) continue;
        // Here shown is the last number written, 0 before the first, so the dots appear only where
        // numbers were skipped.
        if (shown && p > shown + 1) s += "<li aria-hidden=\"true\">…</li>";
        s += p == page
                 ? "<li><a href=\"" + shelf_page_file(p) + "\" aria-current=\"page\">" + std::to_string(p) + "</a></li>"
                 : "<li><a href=\"" + shelf_page_file(p) + "\">" + std::to_string(p) + "</a></li>";
        shown = p;
    }
    if (page < pages) s += "<li><a href=\"" + shelf_page_file(page + 1) + "\" rel=\"next\">" + words.next + "</a></li>";
    return s + "</ul></nav>\n";
}

}  // namespace

// Page 1 is the folder's index.html, and 0 is treated the same; page 2 is shelf-2.html.
std::string shelf_page_file(size_t page) {
    return page <= 1 ? "index.html" : "shelf-" + std::to_string(page) + ".html";
}

void sort_shelf(std::vector<ShelfItem>& items) {
    // Compared from left to right: title, or the name when there is no title, then date, number,
    // name and slug. Date and slug are compared as they are, the others through sort_text.
    auto key = [](const ShelfItem& i) {
        return std::make_tuple(sort_text(i.info.title.empty() ? i.name : i.info.title), i.info.date,
                               sort_text(i.info.number), sort_text(i.name), i.slug);
    };
    // Each key is computed once and paired with the item's position. The position also settles
    // complete ties, so equal items keep their order although std::sort does not promise that.
    std::vector<std::pair<decltype(key(items[0])), size_t>> keys;
    for (size_t i = 0; i < items.size(); ++i) keys.push_back({key(items[i]), i});
    std::sort(keys.begin(), keys.end());
    std::vector<ShelfItem> sorted;
    for (const auto& k : keys) sorted.push_back(items[k.second]);
    items = std::move(sorted);
}

std::vector<std::pair<std::string, std::string>> shelf_pages(const std::vector<ShelfItem>& items,
                                                             const std::string& title, const SiteWords& words,
                                                             size_t page_size) {
    // Rounds up, so 25 items at 12 a page make 3 pages. An empty shelf still gets one page, so
    // index.html always exists. page_size must not be 0, as it is the divisor.
    const size_t pages = std::max<size_t>(1, (items.size() + page_size - 1) / page_size);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t page = 1; page <= pages; ++page) {
        // The page number goes only into the title element, and only from page 2 on; the h1 shows
        // the plain title on every page.
        const std::string heading = pages > 1 && page > 1 ? title + " — " + page_of_pages(words, page, pages) : title;
        std::string html =
            "<!DOCTYPE html>\n<html lang=\"" + words.lang +
            "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
            html_escape(heading) + "</title>\n<style>\n" + export_style + shelf_style +
            "</style>\n"
            "<script src=\"search/minisearch.js\" defer></script>\n"
            "<script src=\"search/shelf.js\" defer></script>\n</head>\n<body>\n<header>\n<h1>" +
            html_escape(title) +
            "</h1>\n<form class=\"search\" role=\"search\" id=\"search\" action=\"index.html\" method=\"get\">\n"
            "<label for=\"q\">" +
            words.search_label +
            "</label>\n"
            "<input type=\"search\" id=\"q\" name=\"q\" autocomplete=\"off\">\n"
            "<button type=\"submit\">" +
            words.search_button + "</button>\n</form>\n<noscript><p>" + words.search_needs_script +
            "</p></noscript>\n<div id=\"results\" aria-live=\"polite\"></div>\n</header>\n<main>\n<h2>" + words.issues +
            " <small>(" + count_of_issues(words, items.size()) +
            (pages > 1 ? ", " + page_of_pages(words, page, pages, false) : std::string()) + ")</small></h2>\n" +
            pages_nav(page, pages, words) + "<ul class=\"shelf\" lang=\"pl\">\n";
        // The last page may be short: with 25 items at 12 a page, page 3 runs from 24 to min(25,
        // 36), a single item.
        const size_t from = (page - 1) * page_size, to = std::min(items.size(), page * page_size);
        for (size_t i = from; i < to; ++i) html += item_html(items[i], words);
        html +=
            "</ul>\n" + pages_nav(page, pages, words) + "</main>\n" + served_note_script(words) + "</body>\n</html>\n";
        out.push_back({shelf_page_file(page), html});
    }
    return out;
}

}  // namespace kit
