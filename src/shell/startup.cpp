// The program's spine: start-up in its fixed order, the contents loop, shutdown.
#include <new>

#include "display/display.h"
#include "input/input.h"
#include "intro/intro.h"
#include "music/music.h"
#include "navigation/navigation.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace vorx {

// Placement new builds a value-initialised ProgramState in the machine's data segment and
// allocates nothing, so whatever the state held there before is overwritten. It has to run ahead
// of the steps that fill or read the state.
void reset_state() { new (pc::data_segment()) ProgramState{}; }

void program_main() {
    ProgramState& s = state();
    reset_state();                               // 1
    read_config();                               // 2
    setup_dialog();                              // 3
    show_first_title();                          // 4
    show_second_title();                         // 5
    // A sound device of 0 means no music: player_init here and player_start and player_stop
    // further down test the same field, so the three run or are skipped together as long as it
    // keeps its value.
    if (s.config.sound_device != 0) player_init();  // 6
    mouse_reset();                               // 7
    install_keyboard_handler();                  // 8
    load_font();                                 // 9
    build_cursor_shape();                        // 10
    load_section_pictures();                     // 11
    end_titles();                                // 12
    set_graphics_mode();                         // 13
    mouse_hide();                                // 14
    set_mouse_ranges(0, 127, 632, 443);          // 15
    load_palette("ega.pal");                     // 16
    set_colour_scheme(uint8_t(s.config.colour_scheme));  // 17
    set_identity_attributes();                   // 18
    palette_black();                             // 19
    load_article_table();                        // 20
    set_row_pitch(0xFFA0);                       // 21
    set_line_compare(249);                       // 22
    load_logo();                                 // 23
    load_page_background();                      // 24
    load_bottom_panel();                         // 25
    if (s.config.sound_device != 0) player_start();  // 26
    contents_loop();                             // 27
    // Shutdown runs backwards through start-up: the music, started last, stops first, then the
    // keyboard handler goes, then text mode returns, and the program ends with exit code 0.
    if (s.config.sound_device != 0) player_stop();   // 28
    remove_keyboard_handler();                   // 29
    set_text_mode();                             // 30
    pc::exit_program(0);                         // 31
}

}  // namespace vorx
