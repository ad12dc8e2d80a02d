// Runs the reader: the program on a machine, shown by the headless host or the window host as the
// command line chooses, with the script, the WAV file, the trace and the statistics it asks for.
#pragma once

#include "host/app/options.h"

namespace host {

// A bad command line, or a file it names that cannot be used: EX_USAGE of sysexits.h, apart from
// every code the program itself ends with (2 is DOS's "file not found" from the program).
constexpr int exit_usage = 64;
constexpr int exit_no_display = 3;  // the window host found no display

// The whole run; returns the process's exit code.
int run_reader(const Options& options, void (*program)());

}  // namespace host
