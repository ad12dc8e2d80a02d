#include "host/shared/screen_place.h"

#include <algorithm>

#include "common/reading_screen.h"

namespace host {

namespace {

namespace screen = vorx::screen;

// The position row: blocks of 4 x 8 pixels from pixel 48, at scan lines 276-283; a lit block
// shades from colour 4 through 7 and back, a dark one is colour 4 throughout.
constexpr int marker_left = 48, marker_width = 4, position_top = 276, marker_height = 8, marker_room = 43;

bool lit_block(const machine::Picture& picture, int k) {
    for (int y = position_top; y < position_top + marker_height; ++y)
        for (int x = marker_left + marker_width * k; x < marker_left + marker_width * (k + 1); ++x) {
            const uint8_t c = picture.pixels[size_t(y) * size_t(screen::width) + size_t(x)];
            if (c >= 5 && c <= 7) return true;
        }
    return false;
}

bool all_black(const machine::Picture& picture) {
    for (const machine::Picture::Palette& palette : picture.palettes)
        for (int i = 0; i < 16 * 3; ++i)
            if (palette.rgb[size_t(i)] != 0) return false;
    return true;
}

}  // namespace

std::optional<BarLine> selection_bar(const machine::Picture& picture) {
    if (!is_reading_screen(picture)) return std::nullopt;
    // The bar's colour fills a line's cells but for the strokes (the text's colour) and the
    // pointer over it: three in four of its pixels at the least (a line of capitals in a bold
    // font leaves it nearly nine in ten).
    const int cells = screen::characters_per_line * screen::cell_width * screen::cell_height;
    for (int side = 0; side < 2; ++side)
        for (int line = 0; line < screen::lines_per_page; ++line) {
            int bar = 0;
            const int top = screen::first_text_line + screen::cell_height * line;
            const int left = screen::page_width * side + screen::text_left;
            for (int y = top; y < top + screen::cell_height; ++y) {
                const uint8_t* row = &picture.pixels[size_t(y) * size_t(screen::width)];
                for (int x = left; x < left + screen::characters_per_line * screen::cell_width; ++x)
                    bar += row[x] == screen::bar_colour;
            }
            if (bar * 4 >= cells * 3) return BarLine{side, line};
        }
    return std::nullopt;
}

int left_page(const machine::Picture& picture) {
    if (!is_reading_screen(picture)) return 0;
    int k = 0;
    while (k < marker_room && lit_block(picture, k)) ++k;
    return k;
}

std::optional<BarLine> title_at(int x, int y) {
    // The titles answer a press on byte columns 2-37 and 41-77, virtual rows 137-338 (the
    // reading screen's scan lines 37-238), 12 to a line from row 136.
    const int column = x / 8, row = y + 100;
    if (row < 137 || row > 338) return std::nullopt;
    if (column > 1 && column < 38) return BarLine{0, (row - 136) / 12};
    if (column > 40 && column < 78) return BarLine{1, (row - 136) / 12};
    return std::nullopt;
}

std::string place_words(const ScreenPlace& place) {
    const std::string where = place.contents        ? std::string("the contents")
                              : place.title.empty() ? std::string("an article")
                                                    : place.title;
    return where + ", page " + std::to_string(place.page);
}

std::optional<ScreenPlace> PlaceWatch::rest(const machine::Picture& picture, const GlyphMatcher* glyphs,
                                            const InputLog::Press& press) {
    if (!is_reading_screen(picture) || all_black(picture)) return std::nullopt;
    ScreenPlace place;
    place.page = left_page(picture) + 1;
    if (std::optional<BarLine> bar = selection_bar(picture)) {
        contents_pixels_.assign(picture.pixels.begin(), picture.pixels.end());
        contents_bar_ = *bar;
        contents_presses_ = press.count;
        seen_contents_ = true;
        in_article_ = false;
        return place;
    }
    place.contents = false;
    if (!in_article_) {
        // Just opened: by the title clicked since the contents rested, else the line under the bar.
        in_article_ = true;
        article_title_.clear();
        if (seen_contents_ && glyphs) {
            BarLine line = contents_bar_;
            if (press.count > contents_presses_ && press.left_button)
                if (std::optional<BarLine> clicked = title_at(press.x, press.y)) line = *clicked;
            machine::Picture contents;
            contents.width = screen::width;
            contents.height = screen::height;
            contents.pixels = contents_pixels_;
            contents.palettes = picture.palettes;
            article_title_ = page_line(contents, *glyphs, line.side, line.line);
            // Headings and section lines are drawn with leading blanks; a title is read as written.
            article_title_.erase(0, article_title_.find_first_not_of(' '));
        }
    }
    place.title = article_title_;
    return place;
}

}  // namespace host
