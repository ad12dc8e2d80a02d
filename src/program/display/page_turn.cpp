// Page turns: the incoming page is drawn into a slot out of view, then the view slides 40 bytes,
// one byte a frame, with the logo held in place; at either end of the four-slot strip the
// visible pair is first copied to the other end and the view jumps onto the copy. And the two
// marker rows of the bottom panel.
#include "program/display/display.h"
#include "program/input/input.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void turn_from_state_0(int8_t direction);
static void turn_from_state_1(int8_t direction);
static void turn_from_state_2(int8_t direction);
static void scroll_step(uint16_t p);

namespace {

constexpr uint8_t marker_colours[8] = {4, 5, 6, 7, 7, 6, 5, 4};
constexpr uint8_t cleared_marker = 4;
constexpr uint16_t first_marker_x = 48;
constexpr uint16_t page_count_row = 15;  // panel rows 15..22
constexpr uint16_t position_row = 26;    // panel rows 26..33

// One block of 4 x 8 pixels; the panel's rows are 160 bytes, so plot_pixel_80 gets y doubled.
void plot_marker_block(int16_t block, uint16_t panel_row, bool draw) {
    for (uint16_t i = 0; i < 4; ++i)
        for (uint16_t j = 0; j < 8; ++j)
            plot_pixel_80(bottom_panel, uint16_t(first_marker_x + 4 * block + i), uint16_t(2 * (panel_row + j)),
                          draw ? marker_colours[j] : cleared_marker);
}

// scroll_step for every position from `from` to `to`, both included.
void slide(int from, int to) {
    int step = from <= to ? 1 : -1;
    for (int p = from;; p += step) {
        scroll_step(uint16_t(p));
        if (p == to) break;
    }
}

void finish_turn(uint16_t new_state, int16_t new_page) {
    ProgramState& s = state();
    s.scroll_state = new_state;
    s.current_page = new_page;
}

}  // namespace

static void scroll_step(uint16_t p) {
    wait_vertical_retrace();
    wait_scan_lines(30);  // let the beam pass the logo band before it is rewritten
    copy_logo(p);
    set_start_address(uint16_t(scroll_origin + p));
}

static void turn_from_state_0(int8_t direction) {
    int16_t c = state().current_page;
    if (direction == 1) {
        draw_page(uint16_t(c + 2), 2);
        slide(0, 40);
        finish_turn(1, int16_t(c + 1));
    } else {
        copy_slot_pair(0, 80);
        scroll_step(80);
        draw_page(uint16_t(c - 1), 1);
        slide(80, 40);
        finish_turn(1, int16_t(c - 1));
    }
}

static void turn_from_state_1(int8_t direction) {
    int16_t c = state().current_page;
    if (direction == 1) {
        draw_page(uint16_t(c + 2), 3);
        slide(40, 80);
        finish_turn(2, int16_t(c + 1));
    } else {
        draw_page(uint16_t(c - 1), 0);
        slide(40, 0);
        finish_turn(0, int16_t(c - 1));
    }
}

static void turn_from_state_2(int8_t direction) {
    int16_t c = state().current_page;
    if (direction == 1) {
        copy_slot_pair(80, 0);
        scroll_step(0);
        draw_page(uint16_t(c + 2), 2);
        slide(0, 40);
        finish_turn(1, int16_t(c + 1));
    } else {
        draw_page(uint16_t(c - 1), 1);
        slide(80, 40);
        finish_turn(1, int16_t(c - 1));
    }
}

void turn_page(int8_t direction) {
    ProgramState& s = state();
    int n = s.current_page + direction;
    if (n < 0 || n + 1 > s.page_count) return;

    uint16_t column = s.pointer_column;
    uint16_t row = s.pointer_row;
    uint16_t position = uint16_t(column + s.pointer_scroll);
    erase_pointer(position, row, column);
    switch (s.scroll_state) {
    case 0:
        turn_from_state_0(direction);
        break;
    case 1:
        turn_from_state_1(direction);
        break;
    case 2:
        turn_from_state_2(direction);
        break;
    default:
        break;
    }
    mark_position(direction);
    draw_pointer(position, row, column);
    move_pointer(s.mouse_column, s.mouse_row, uint16_t(slot_bytes * s.scroll_state));
}

void mark_position(int8_t direction) {
    const ProgramState& s = state();
    select_write_mode_2();
    if (direction == 1)
        plot_marker_block(int16_t(s.current_page - 1), position_row, true);
    else
        plot_marker_block(s.current_page, position_row, false);
}

void mark_page_count(int8_t direction) {
    const ProgramState& s = state();
    if (s.page_count <= 1) return;
    select_write_mode_2();
    if (direction == 1) {
        for (int16_t k = 0; k <= s.page_count - 2; ++k) plot_marker_block(k, page_count_row, true);
    } else {
        for (int16_t k = int16_t(s.page_count - 2); k >= 0; --k) plot_marker_block(k, page_count_row, false);
    }
}

}  // namespace vorx
