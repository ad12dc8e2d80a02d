// The reading screen as start-up leaves it, without the mouse and the contents: the font and
// section pictures loaded, mode 10h with the palette black, 160-byte rows, the split at 249, and
// the logo, page background and panel in video memory. Runs on the machine (inside machine::run).
#pragma once

#include "program/display/display.h"

namespace test_support {

inline void set_up_reading_screen() {
    vorx::load_font();
    vorx::load_section_pictures();
    vorx::set_graphics_mode();
    vorx::load_palette("ega.pal");
    vorx::set_colour_scheme(0);
    vorx::set_identity_attributes();
    vorx::palette_black();
    vorx::set_row_pitch(0xFFA0);
    vorx::set_line_compare(249);
    vorx::load_logo();
    vorx::load_page_background();
    vorx::load_bottom_panel();
}

}  // namespace test_support
