// Where in the magazine the screen shown stands, told as a reader tells it, from the picture
// alone (never the program's records):
// - the contents show the selection bar (a line of a page in the bar's colour between the
//   strokes), an article shows none;
// - the page: the position row of the bottom panel lights one block for every page turned
//   past, so the left page's number is the count of lit blocks, counted from 1 here;
// - an article's title is the contents line it was opened from: the line under the bar (Enter)
//   or the title clicked, as the contents showed it at rest before the article opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/input_log.h"
#include "host/shared/link.h"
#include "host/shared/screen_text.h"
#include "machine/host_interface.h"

namespace host {

struct BarLine {
    int side = 0;  // 0 the left page, 1 the right
    int line = 0;  // 0-16
};

// The selection bar's line on a reading screen, when it shows one.
std::optional<BarLine> selection_bar(const machine::Picture& picture);
// The left page's number on a reading screen, counted from 0: the position row's lit blocks.
int left_page(const machine::Picture& picture);
// The contents line a left-button press at pixel x, scan line y opens, when it is on a title.
std::optional<BarLine> title_at(int x, int y);

struct ScreenPlace {
    bool contents = true;
    int page = 1;       // the left page, from 1
    std::string title;  // an article's, as the contents name it ("" when not known)
};

// "TITLE, page N", "the contents, page N" (an article of no known title: "an article, page N").
std::string place_words(const ScreenPlace& place);

// A place to go on at: the link to a screen at rest and where it stands, in words.
struct KeptPlace {
    Link link;
    std::string words;
    ScreenPlace where;
};

// Follows the screens at rest to know where each stands.
class PlaceWatch {
public:
    // The screen has come to rest; `press` the input log's last press. Nothing when it is no
    // reading screen (the text screen, the titles, a black screen).
    std::optional<ScreenPlace> rest(const machine::Picture& picture, const GlyphMatcher* glyphs,
                                    const InputLog::Press& press);

private:
    std::vector<uint8_t> contents_pixels_;  // the contents at rest, last seen
    BarLine contents_bar_;
    uint64_t contents_presses_ = 0;  // presses before it
    bool seen_contents_ = false;
    bool in_article_ = false;
    std::string article_title_;
};

}  // namespace host
