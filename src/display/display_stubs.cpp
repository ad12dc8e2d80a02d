// Placeholders until this subsystem lands.
#include "display/display.h"

namespace vorx {

// From here on a call returns at once and changes no state, so callers link and run with nothing
// drawn.
void set_graphics_mode() {}
void set_text_mode() {}
// Returns without waiting, so a loop that counts retraces to keep time is not slowed here.
void wait_vertical_retrace() {}
void wait_scan_lines(uint16_t) {}
void set_attribute_register(uint8_t,  uint8_t) {}
void set_identity_attributes() {}
void select_write_mode_0() {}
void select_write_mode_1() {}
void select_write_mode_2() {}
void select_write_mode_3() {}
// The parameters are unnamed because the body reads none. Their types must still match display.h:
// a different list would define another overload and leave the declared one unresolved at link
// time.
void plot_pixel_80(uint16_t,  uint16_t,  uint16_t,  uint8_t) {}
void plot_pixel_160(uint16_t,  uint16_t,  uint16_t,  uint8_t) {}
void set_row_pitch(uint16_t) {}
void set_line_compare(uint16_t) {}
void set_start_address(uint16_t) {}
void copy_logo(uint16_t) {}
void fill_slot_background(uint16_t) {}
void copy_slot_pair(uint16_t,  uint16_t) {}
void save_highlight_background(uint16_t,  uint16_t) {}
void restore_highlight_background(uint16_t,  uint16_t) {}
void load_palette(const char*) {}
void set_colour_scheme(uint8_t) {}
void write_dac() {}
void palette_black() {}
// Runs no steps, so a fade takes no time.
void fade_in() {}
void fade_out() {}
// Opens no archive entry, so a missing one goes unnoticed here.
void load_font() {}
void load_section_pictures() {}
void convert_section_picture(uint16_t) {}
void load_logo() {}
void load_page_background() {}
void load_bottom_panel() {}
void blit_section_picture(uint16_t,  uint16_t,  uint16_t) {}
void draw_glyph(uint16_t,  uint16_t,  uint16_t,  uint8_t,  uint8_t) {}
void draw_glyph_inverted(uint16_t,  uint16_t,  uint16_t,  uint8_t,  uint8_t) {}
void draw_section_picture(uint16_t,  uint16_t) {}
void draw_page(uint16_t,  uint16_t) {}
void draw_selection_bar(uint16_t,  uint16_t,  uint16_t) {}
// The argument is ignored, and none of the turn_from_state functions is called.
void turn_page(int8_t) {}
void turn_from_state_0(int8_t) {}
void turn_from_state_1(int8_t) {}
void turn_from_state_2(int8_t) {}
void scroll_step(uint16_t) {}
void mark_position(int8_t) {}
void mark_page_count(int8_t) {}

}  // namespace vorx
