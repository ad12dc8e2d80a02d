// Display engine: adapter operations, palette and fades, screen assets, page slots and text,
// page turning and markers.
#pragma once

#include <cstdint>

#include "program/page_geometry.h"

namespace vorx {

// Adapter operations.
void set_graphics_mode();
void set_text_mode();
void wait_vertical_retrace();
void wait_scan_lines(uint16_t n);
void set_attribute_register(uint8_t index, uint8_t value);
void set_identity_attributes();
void select_write_mode_0();
void select_write_mode_1();
void select_write_mode_2();
void select_write_mode_3();
void plot_pixel_80(uint16_t base, uint16_t x, uint16_t y, uint8_t colour);
void plot_pixel_160(uint16_t base, uint16_t x, uint16_t y, uint8_t colour);
void set_row_pitch(uint16_t width);
void set_line_compare(uint16_t line);
void set_start_address(uint16_t offset);
void copy_logo(uint16_t p);
void fill_slot_background(uint16_t slot);
void copy_slot_pair(uint16_t from, uint16_t to);
void save_highlight_background(uint16_t column, uint16_t line);
void restore_highlight_background(uint16_t column, uint16_t line);

// Palette, colour schemes and fades.
void load_palette(const char* entry_name);
void set_colour_scheme(uint8_t scheme);
void write_dac();
void palette_black();
void fade_in();
void fade_out();

// Screen assets.
void load_font();
void load_section_pictures();
void load_logo();
void load_page_background();
void load_bottom_panel();
void blit_section_picture(uint16_t x, uint16_t row, uint16_t k);

// Page slots and text.
void draw_glyph(uint16_t column, uint16_t line, uint16_t top, uint8_t colour, uint8_t ch);
void draw_section_picture(uint16_t page, uint16_t slot);
void draw_page(uint16_t page, uint16_t slot);
void draw_selection_bar(uint16_t column, uint16_t line, uint16_t offset);

// Page turning and markers.
void turn_page(int8_t direction);
void mark_position(int8_t direction);
void mark_page_count(int8_t direction);

}  // namespace vorx
