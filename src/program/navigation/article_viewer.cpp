// The article viewer: one article's text read whole into page_text and shown two pages at a
// time in the contents' page slots, turned with Left and Right or a click on the outermost byte
// column of the view, closed with Esc or the right button.
#include <cstring>

#include "program/archive/archive.h"
#include "program/display/display.h"
#include "program/input/input.h"
#include "program/navigation/navigation.h"
#include "program/page_geometry.h"
#include "program/scan_codes.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void open_article(uint16_t k);

static void open_article(uint16_t k) {
    ProgramState& s = state();
    std::memset(s.page_text, 0, sizeof s.page_text);
    PascalString<255> name{};
    const PascalString<38>& file_name = s.article_table[k].file_name;
    name.length = file_name.length > 38 ? 38 : file_name.length;
    std::memcpy(name.chars, file_name.chars, name.length);
    // The handle starts cleared, so that a missing entry (reported by the archive reader, and
    // not tested here) leaves a size of 0: an empty article that closes like any other.
    ArchiveHandle handle{};
    open_entry(handle, name, pascal(format::archive_base));
    // The whole size is used, not its low 16 bits, and clamped to the buffer: an entry larger
    // than page_text (or a nonsensical size) is read only as far as it fits, and the page count
    // follows from the bytes that the read accounts for. A 30001-byte read gives 44 pages.
    int32_t size = entry_size(handle);
    if (size < 0) size = 0;
    if (size > int32_t(sizeof s.page_text)) size = int32_t(sizeof s.page_text);
    int32_t read = read_entry(handle, s.page_text, size);
    if (read < 0) read = 0;
    if (read > size) read = size;
    s.page_count = int16_t(read / page_bytes);
    s.current_page = 0;
    s.scroll_state = 0;
    draw_page(0, 0);
    draw_page(1, 1);
}

void view_article(uint16_t k) {
    ProgramState& s = state();
    mark_page_count(-1);  // the contents' six pages
    open_article(k);
    mark_page_count(+1);
    set_start_address(scroll_origin);
    copy_logo(0);
    draw_pointer(uint16_t(s.pointer_column + s.pointer_scroll), s.pointer_row, s.pointer_column);
    poll_mouse(s.scroll_state);
    fade_in();
    for (;;) {
        s.mouse_click = 0;
        s.last_key = wait_input(s.scroll_state);
        if (s.last_key == key_left)
            turn_page(-1);
        else if (s.last_key == key_right)
            turn_page(+1);
        if (s.mouse_click == 1 && in_edge_rows(s.mouse_row) && s.mouse_column == 79) {
            turn_page(+1);
            s.mouse_click = 0;
        }
        if (s.mouse_click == 1 && in_edge_rows(s.mouse_row) && s.mouse_column == 0) {
            turn_page(-1);
            s.mouse_click = 0;
        }
        if (s.last_key == key_esc || (s.mouse_present == -1 && s.mouse_click == 2)) break;
    }
    fade_out();
}

}  // namespace vorx
