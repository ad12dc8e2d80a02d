// How the reader (vorx) ends: the exit codes of its hosts, which the kit reads when it runs the
// reader headless. Standard library only: every layer but the program's uses it.
#pragma once

namespace vorx::reader_exit {

// The program ended by itself without error. Any other code below these it ended with is its
// own (2 is DOS's "file not found" from the program).
constexpr int finished = 0;
// The window host found no display.
constexpr int no_display = 3;
// A bad command line, or a file it names that cannot be used: EX_USAGE of sysexits.h.
constexpr int usage = 64;
// A zip that is no magazine: EX_DATAERR of sysexits.h.
constexpr int bad_magazine = 65;
// A script command could not be carried out (an unknown key, `idle` never reached), with a
// one-line message on standard error.
constexpr int script_failed = 125;
// The host closed the program before it ended: the script's `quit` or end, the window's close
// button, the page asked for another magazine.
constexpr int host_closed = 130;
// A machine closed for a fresh start after a missed link replay; never the process's.
constexpr int fresh_start = 254;

}  // namespace vorx::reader_exit
