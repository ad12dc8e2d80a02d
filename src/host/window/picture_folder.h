// Where the window's F12 puts the picture shown: next to the user's pictures, never into the
// magazine's directory (the reader writes nothing there but its configuration).
#pragma once

#include <filesystem>
#include <string>

#include "machine/host_interface.h"

namespace host {

// The desktop's picture folder: $XDG_PICTURES_DIR, or its line in user-dirs.dirs
// (XDG_PICTURES_DIR="$HOME/Pictures") under $XDG_CONFIG_HOME or ~/.config; empty when neither
// names one.
std::filesystem::path pictures_folder();

// The first directory of: the picture folder, $HOME, the current directory, the temporary
// directory, that exists and is not the magazine's; empty when none is.
std::filesystem::path picture_directory(const std::filesystem::path& magazine);

// Saves the picture there as vorx-DATE-TIME.png (with -2, -3, ... when that exists) and says on
// standard error where, or why not.
void save_picture(const machine::Picture& picture, const std::filesystem::path& magazine);

}  // namespace host
