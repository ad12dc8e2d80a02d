// The host's plain words around the program's own reports: a magazine folder without its
// vorx.cfg or its vorx.AVD makes the program stop with "Runtime error 002" or report the
// archive missing (in Polish, with bells); the host then adds one line on standard error that
// says what is missing and which kit command makes it.
#pragma once

#include <string>

namespace host {

// The line for `directory` (ending in a newline), or "" when both files are there. The names
// are found as DOS finds them, in any case.
std::string missing_file_hint(const std::string& directory);

}  // namespace host
