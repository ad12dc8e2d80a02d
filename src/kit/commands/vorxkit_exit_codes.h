// How vorxkit ends: the exit codes of its subcommands and of its main.
#pragma once

namespace kit::vorxkit_exit {

// The command did what it was asked.
constexpr int done = 0;
// It could not (a KitError, with its message), or it found what it reports as a failure: the
// problems of `check`, the issues `site` skipped.
constexpr int failed = 1;
// A command line it cannot make sense of (a UsageError): EX_USAGE of sysexits.h, as the reader's.
constexpr int usage = 64;

}  // namespace kit::vorxkit_exit
