// Program shell: the entry point, the start-up and shutdown order, the configuration file and
// the setup dialog.
#pragma once

#include <cstdint>

namespace vorx {

// The program: start-up, the contents loop, shutdown. Runs on the machine (machine::run).
void program_main();

// The exit procedure that start-up registers: gives back the music, the keyboard and the
// screen, as far as start-up had taken them (state().startup_step and the subsystems' flags).
void give_back_on_exit();

// Configuration file and setup dialog.
void read_config();
void setup_dialog();
void write_config();

}  // namespace vorx
