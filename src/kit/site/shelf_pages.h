// The shelf's own pages: its issues in order (by title, date, number, then folder name), a page
// of covers at a time (index.html, shelf-2.html, ...), each page with the search box and links to
// the others. The covers load as they come into view.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/formats/issue_info.h"
#include "kit/site/site_words.h"

namespace kit {

struct ShelfItem {
    std::string slug;  // the issue's folder under issues/
    std::string name;  // the folder's name, where the manifest names nothing
    IssueInfo info;
    bool cover = false;
    std::string reader;  // the link that opens it in the web reader
};

constexpr size_t shelf_page_size = 60;

// The order of the shelf.
void sort_shelf(std::vector<ShelfItem>& items);

// The name of page p (from 1) and its HTML, every page.
std::vector<std::pair<std::string, std::string>> shelf_pages(const std::vector<ShelfItem>& items,
                                                             const std::string& title, const SiteWords& words,
                                                             size_t page_size = shelf_page_size);

std::string shelf_page_file(size_t page);

}  // namespace kit
