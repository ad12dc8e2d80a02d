// Input: the keyboard interrupt handler and the input wait, the mouse and the software pointer.
#pragma once

#include <cstdint>

namespace vorx {

// Keyboard.
void install_keyboard_handler();
void remove_keyboard_handler();
void keyboard_handler();
uint8_t wait_input(uint16_t scroll_state);

// Mouse and pointer.
void mouse_reset();
void mouse_hide();
void set_mouse_ranges(uint16_t min_x, uint16_t min_y, uint16_t max_x, uint16_t max_y);
void poll_mouse(uint16_t scroll_state);
void build_cursor_shape();
void draw_pointer(uint16_t position, uint16_t row, uint16_t column);
void erase_pointer(uint16_t position, uint16_t row, uint16_t column);
void move_pointer(uint16_t column, uint16_t row, uint16_t scroll);

}  // namespace vorx
