// Which pictures of the reader show every page of a magazine, and the script that takes them.
//
// The reader shows two pages side by side, the contents' selection bar on one of them. One run
// of the reader, headless, answers the setup question, pictures each contents page while the
// bar stands on the other page in view, opens every article from its contents line (the bar
// moved with the keypad's arrows, as the contents loop moves it) and pictures each of its pages
// as the turns bring them to the right, then leaves with Esc. Each page is cut from one of the
// pictures: the left or the right half of the page area.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/reading_screen.h"
#include "kit/formats/contents_table.h"
#include "kit/reader/contents_navigation.h"

namespace kit {

// Where a page stands in a 640 x 350 picture of the reading screen: the left or the right half
// of scan lines 27 to 245 (the page background's 219 rows).
constexpr int preview_page_width = vorx::screen::page_width, preview_page_height = vorx::screen::page_height,
              preview_page_top = vorx::screen::page_top;

struct PlannedPage {
    enum class Kind { contents, article };
    Kind kind = Kind::contents;
    int contents_page = 0;  // a contents page: its number; an article: the page its title is on
    int record = 0;         // an article: the contents record of its title, from 0
    std::string entry;      // an article: its entry name
    int page = 0;           // an article: this page, from 0
    int pages = 0;          // an article: its pages
    int shot = 0;           // the picture it is cut from
    int side = 0;           // 0 the left half, 1 the right half
};

struct PreviewPlan {
    std::string script;               // for the reader's --script; pictures named by shot_name
    int shots = 0;                    // pictures the script takes
    std::vector<PlannedPage> pages;   // contents pages 0..6, then each article's, in contents order
    std::vector<std::string> absent;  // entries the contents name that the archive lacks
};

// Whether a view of the contents pictures `page` clear of the bar: in view, the bar on the other.
bool shows_contents_page_clear(const ContentsView& view, int page);

// The screen an article's page is pictured on: the link of the article opened from its line
// and turned `turns` times (page 0 and 1 at once, page n after n - 1 turns).
int turns_to_picture(int page);

// "shot-0007.png"
std::string shot_name(int shot);

// The pages an article of `size` bytes shows: every page that holds some of its text (an
// article of 0 bytes shows one empty page), within the 30001 bytes the reader holds.
int article_pages(uint64_t size);

// The plan for a contents table; entry_size gives an entry's size, nothing when the archive
// lacks it. An entry named by several records is pictured once, at its first.
PreviewPlan plan_preview(const std::vector<StoredRecord>& records,
                         const std::function<std::optional<uint64_t>(const std::string&)>& entry_size);

}  // namespace kit
