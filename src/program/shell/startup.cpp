// The program's spine: start-up in its fixed order, the contents loop, shutdown.
//
// No step tests the outcome of a load from the archive: a missing archive or entry has been
// reported by the archive reader (message and beeps), and start-up carries on with the next step,
// showing whatever the unfilled buffers hold. Only the configuration file, the dialog's lines and
// the heap stop the program (run-time errors, see config.cpp and the loaders).
#include <new>

#include "program/display/display.h"
#include "program/input/input.h"
#include "program/intro/intro.h"
#include "program/music/music.h"
#include "program/navigation/navigation.h"
#include "program/shell/shell.h"
#include "program/state.h"

namespace vorx {

namespace {

// Marks the step about to begin, for the exit procedure.
void step(uint8_t n) { state().startup_step = n; }

}  // namespace

// The exit procedure: on a fatal stop it gives back what start-up has taken so far, in the
// order of shutdown (music, keyboard, text mode), before the machine prints the report. After a
// normal end everything is given back already and it does nothing. The keyboard vector and the
// music are known by their flags; the screen by the step: steps 4 to 29 run outside text mode
// (the intro from step 4, the magazine from step 13, until step 30 restores text mode). Before
// step 4 the screen is the DOS text screen and is left untouched, so a missing vorx.cfg shows
// nothing but the report.
void give_back_on_exit() {
    ProgramState& s = state();
    if (s.player_started) player_stop();
    if (s.keyboard_installed) remove_keyboard_handler();
    if (s.startup_step >= 4 && s.startup_step <= 29) set_text_mode();
}

void reset_state() { new (machine::data_segment()) ProgramState{}; }

void program_main() {
    reset_state();  // 1
    ProgramState& s = state();
    step(1);
    machine::set_exit_procedure(&give_back_on_exit);
    step(2);
    read_config();
    step(3);
    setup_dialog();
    step(4);
    show_first_title();
    step(5);
    show_second_title();
    step(6);
    if (s.config.sound_device != 0) player_init();
    step(7);
    mouse_reset();
    step(8);
    install_keyboard_handler();
    step(9);
    load_font();
    step(10);
    build_cursor_shape();
    step(11);
    load_section_pictures();
    step(12);
    end_titles();
    step(13);
    set_graphics_mode();
    step(14);
    mouse_hide();
    step(15);
    set_mouse_ranges(0, 127, 632, 443);
    step(16);
    load_palette(format::palette_entry);
    step(17);
    set_colour_scheme(uint8_t(s.config.colour_scheme));  // the low byte counts
    step(18);
    set_identity_attributes();
    step(19);
    palette_black();
    step(20);
    load_article_table();
    step(21);
    set_row_pitch(0xFFA0);  // only the low byte counts: rows of 160 bytes
    step(22);
    set_line_compare(249);
    step(23);
    load_logo();
    step(24);
    load_page_background();
    step(25);
    load_bottom_panel();
    step(26);
    if (s.config.sound_device != 0) player_start();  // names "simply.mod" in module_name
    step(27);
    contents_loop();
    step(28);
    if (s.config.sound_device != 0) player_stop();
    step(29);
    remove_keyboard_handler();
    step(30);
    set_text_mode();
    step(31);
    machine::exit_program(0);
}

}  // namespace vorx
