// Where the text pages are: 17 lines of 38 characters stored as 40-byte lines (CR LF after each)
// in page_text, drawn two pages at a time into page slots 40 bytes wide on a virtual screen of
// 160-byte rows; and the video memory map of that screen (plane offsets).
#pragma once

#include <cstdint>

#include "common/magazine_format.h"

namespace vorx {

// A page of text, as stored in page_text and in an article entry (the magazine's format).
constexpr uint16_t characters_per_line = uint16_t(format::text_line_chars);
constexpr uint16_t line_bytes = uint16_t(format::text_line_bytes);  // the characters, CR, LF
constexpr uint16_t lines_per_page = uint16_t(format::text_page_lines);
constexpr uint16_t page_bytes = uint16_t(format::text_page_bytes);

// The virtual screen: rows of 160 bytes (1280 pixels), four page slots of 40 bytes side by side;
// the view shows two of them, from slot scroll_state on.
constexpr uint16_t row_bytes = 160;
constexpr uint16_t slot_bytes = 40;

// Video memory map (plane offsets).
constexpr uint16_t bottom_panel = 0;
constexpr uint16_t scroll_origin = 16000;  // the view's start address with no slot scrolled past
constexpr uint16_t scroll_area = 16000;
constexpr uint16_t logo_band = 16000;
constexpr uint16_t page_area = 20320;
constexpr uint16_t logo_store = 56000;
constexpr uint16_t background_tail = 58160;
constexpr uint16_t cursor_save = 59760;
constexpr uint16_t highlight_save = 59768;

// The rows of the view where a click on its outermost byte column turns a page.
constexpr bool in_edge_rows(uint16_t row) { return row > 126 && row < 345; }

}  // namespace vorx
