// The contents loop, the program's main loop: two contents pages in view, a selection bar on
// one line of one of them, moved by the arrow keys and the mouse; pushing the bar past the edge
// of the view turns a page; Enter or a click on a title opens the article; Esc ends the loop.
#include "program/display/display.h"
#include "program/input/input.h"
#include "program/navigation/navigation.h"
#include "program/page_geometry.h"
#include "program/scan_codes.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void move_bar_left();
static void move_bar_right();
static void move_bar_up();
static void move_bar_down();
static void choose_article();

namespace {

constexpr uint16_t last_line = lines_per_page - 1;
constexpr uint16_t first_bar_line = 6;

// The three pointer phrases of the loop; each does nothing without a mouse driver.
void erase_pointer_in_place() {
    const ProgramState& s = state();
    erase_pointer(uint16_t(s.pointer_column + s.pointer_scroll), s.pointer_row, s.pointer_column);
}

void draw_pointer_in_place() {
    const ProgramState& s = state();
    draw_pointer(uint16_t(s.pointer_column + s.pointer_scroll), s.pointer_row, s.pointer_column);
}

void move_pointer_to_mouse() {
    const ProgramState& s = state();
    move_pointer(s.mouse_column, s.mouse_row, uint16_t(slot_bytes * s.scroll_state));
}

// Saves the screen under the bar's new place and draws the bar there, over the line's text.
void place_bar() {
    ProgramState& s = state();
    s.bar_column = uint16_t((s.highlight_column + s.scroll_state) * slot_bytes + 1);
    s.bar_line = s.highlight_line;
    save_highlight_background(s.bar_column, s.bar_line);
    draw_selection_bar(s.bar_column, s.bar_line,
                       uint16_t((s.current_page + s.highlight_column) * page_bytes + s.highlight_line * line_bytes));
}

void remove_bar() {
    const ProgramState& s = state();
    restore_highlight_background(s.bar_column, s.bar_line);
}

void choose_by_mouse() {
    ProgramState& s = state();
    erase_pointer_in_place();
    uint16_t kept_column = s.highlight_column;
    uint16_t kept_line = s.highlight_line;
    s.highlight_column = s.mouse_column < 39 ? 0 : 1;
    s.highlight_line = uint16_t((s.mouse_row - 136) / 12);
    s.contents_mode = 0;
    s.mouse_click = 0;
    choose_article();
    s.mouse_click = 0;
    // The bar goes back where it stood before the click.
    s.highlight_column = kept_column;
    s.highlight_line = kept_line;
    remove_bar();
    place_bar();
    draw_pointer_in_place();
}

bool in_title_area(uint16_t column, uint16_t row) {
    return row > 136 && row < 339 && ((column > 1 && column < 38) || (column > 40 && column < 78));
}

}  // namespace

static void move_bar_left() {
    ProgramState& s = state();
    erase_pointer_in_place();
    if (s.highlight_column == 0) {
        int16_t before = s.current_page;
        remove_bar();
        turn_page(-1);
        // After a turn back the page that carries the bar is on the right.
        if (s.current_page != before) s.highlight_column = 1;
    } else {
        s.highlight_column = 0;
        remove_bar();
    }
    place_bar();
    move_pointer_to_mouse();
}

static void move_bar_right() {
    ProgramState& s = state();
    erase_pointer_in_place();
    if (s.highlight_column == 1) {
        int16_t before = s.current_page;
        remove_bar();
        turn_page(+1);
        if (s.current_page != before) s.highlight_column = 0;
    } else {
        s.highlight_column = 1;
        remove_bar();
    }
    place_bar();
    move_pointer_to_mouse();
}

static void move_bar_up() {
    ProgramState& s = state();
    if (s.highlight_line == 0) return;
    erase_pointer_in_place();
    --s.highlight_line;
    remove_bar();
    place_bar();
    draw_pointer_in_place();
}

static void move_bar_down() {
    ProgramState& s = state();
    if (s.highlight_line >= last_line) return;
    erase_pointer_in_place();
    ++s.highlight_line;
    remove_bar();
    place_bar();
    draw_pointer_in_place();
}

static void choose_article() {
    ProgramState& s = state();
    s.saved_navigation.current_page = s.current_page;
    s.saved_navigation.highlight_column = s.highlight_column;
    s.saved_navigation.highlight_line = s.highlight_line;
    s.saved_navigation.scroll_state = s.scroll_state;
    int k = (s.current_page + s.highlight_column) * lines_per_page + s.highlight_line + 1;
    // Lines 9 to 16 of the last contents page have no record behind them (k = 112 to 119):
    // they are blank in the contents text and, like a blank line, cannot be chosen.
    if (k > article_count) return;
    const PascalString<38>& file_name = s.article_table[k].file_name;
    if (starts_with_keyword(keyword_dzial, file_name) || starts_with_keyword(keyword_empty, file_name)) return;

    const int16_t saved_page = s.saved_navigation.current_page;
    for (int16_t p = saved_page; p >= 0; --p) {
        s.current_page = p;
        mark_position(-1);
    }
    s.current_page = saved_page;
    fade_out();

    view_article(uint16_t(k));

    // Clear the article's markers, as the viewer left current_page and page_count.
    for (int16_t p = s.current_page; p >= 0; --p) {
        s.current_page = p;
        mark_position(-1);
    }
    mark_page_count(-1);
    // The Esc that closed the article must not also end the contents loop.
    s.last_key = 0;

    // Rebuild the contents on the black screen and put the view, bar and markers back.
    s.contents_mode = 1;
    build_contents();
    s.highlight_column = s.saved_navigation.highlight_column;
    s.highlight_line = s.saved_navigation.highlight_line;
    s.page_count = 6;
    s.current_page = saved_page;
    s.scroll_state = s.saved_navigation.scroll_state;
    draw_page(uint16_t(s.current_page), s.scroll_state);
    draw_page(uint16_t(s.current_page + 1), uint16_t(s.scroll_state + 1));
    set_start_address(uint16_t(scroll_origin + slot_bytes * s.scroll_state));
    copy_logo(uint16_t(slot_bytes * s.scroll_state));
    place_bar();
    mark_page_count(+1);
    for (int16_t p = 1; p <= saved_page; ++p) {
        s.current_page = p;
        mark_position(+1);
    }
    s.current_page = saved_page;
    fade_in();
}

void contents_loop() {
    ProgramState& s = state();
    s.contents_mode = 1;
    build_contents();
    set_start_address(scroll_origin);
    copy_logo(0);
    s.highlight_column = 0;
    s.highlight_line = first_bar_line;
    place_bar();
    mark_page_count(+1);
    fade_in();
    draw_pointer_in_place();

    for (;;) {
        s.mouse_click = 0;
        s.last_key = wait_input(s.scroll_state);
        s.contents_mode = 1;
        switch (s.last_key) {
        case key_left:
            move_bar_left();
            break;
        case key_right:
            move_bar_right();
            break;
        case key_down:
            move_bar_down();
            break;
        case key_up:
            move_bar_up();
            break;
        case key_enter:
            s.contents_mode = 0;
            choose_article();
            break;
        default:
            break;
        }
        // The mouse regions, in this order, in the same pass as the key.
        if (s.mouse_click == 1 && in_edge_rows(s.mouse_row) && s.mouse_column == 79) {
            s.mouse_click = 0;
            move_bar_right();
        }
        if (s.mouse_click == 1 && in_edge_rows(s.mouse_row) && s.mouse_column == 0) {
            s.mouse_click = 0;
            move_bar_left();
        }
        if (s.mouse_click == 1 && in_title_area(s.mouse_column, s.mouse_row)) choose_by_mouse();
        s.mouse_click = 0;
        if (s.last_key == key_esc) break;
    }
    palette_black();
}

}  // namespace vorx
