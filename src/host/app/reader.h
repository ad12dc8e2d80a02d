// Runs the reader: the program on a machine, shown by the headless host or the window host as the
// command line chooses, with the script, the WAV file, the trace and the statistics it asks for.
#pragma once

#include "host/app/options.h"

namespace host {

// The whole run; returns the process's exit code.
int run_reader(const Options& options, void (*program)());

}  // namespace host
