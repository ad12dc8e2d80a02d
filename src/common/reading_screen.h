// Where the reading screen (mode 10h, 640 x 350) shows the two pages, their text and the colours
// that text is drawn in: what the program draws, what the hosts read back as text and what the
// kit cuts its page pictures from. Plain constants only, like magazine_format.h, which gives
// the page's size in characters and the glyph's rows.
#pragma once

#include "common/magazine_format.h"

namespace vorx::screen {

// The reading screen.
inline constexpr int width = 640, height = 350;

// A page: the left or the right half of the page area, the page background's rows under the
// logo strip.
inline constexpr int page_width = format::background_width;    // 320
inline constexpr int page_top = format::logo_height;           // scan line 27
inline constexpr int page_height = format::background_height;  // 219 rows, to scan line 245

// A page's text: 17 lines of 38 characters in cells of 8 x 12 pixels, the first character at
// pixel 8 of its page, line i at scan lines 36 + 12i .. 47 + 12i.
inline constexpr int lines_per_page = int(format::text_page_lines);
inline constexpr int characters_per_line = int(format::text_line_chars);
inline constexpr int cell_width = 8;
inline constexpr int cell_height = format::glyph_rows_drawn;
inline constexpr int text_left = 8;
inline constexpr int first_text_line = 36;

// The colours: the text's, the selection bar's between its strokes, the mouse pointer's.
inline constexpr int text_colour = 1;
inline constexpr int bar_colour = 5;
inline constexpr int pointer_colour = 15;

static_assert(2 * page_width == width);
static_assert(text_left + characters_per_line * cell_width <= page_width);
static_assert(first_text_line + lines_per_page * cell_height <= page_top + page_height);

}  // namespace vorx::screen
