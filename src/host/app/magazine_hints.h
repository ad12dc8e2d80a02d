// The host's plain words around the program's own reports: a magazine without its vorx.cfg or
// its vorx.AVD makes the program stop with "Runtime error 002" or report the archive missing
// (in Polish, with bells); the host then adds one line on standard error that says what is
// missing and which kit command makes it.
#pragma once

#include <string>

#include "machine/magazine_files.h"

namespace host {

// The line for the magazine named `magazine` (ending in a newline), or "" when both files are
// there. DOS looks for each file in `setup_folder` first (the magazine's folder, or the state
// folder its setup is kept in), then among `packed` (a zip's files, or those of a folder read in
// place; may be null), as DOS finds names, in any case. The setup is made in `setup_folder`.
std::string missing_file_hint(const std::string& magazine, const std::string& setup_folder,
                              const machine::PackedFiles* packed);

}  // namespace host
