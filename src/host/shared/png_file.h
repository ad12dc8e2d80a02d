// Pictures as PNG files: 8-bit indexed PNGs of the colours shown, the picture's own size.
#pragma once

#include <string>

#include "machine/host_interface.h"

namespace host {

// Writes the picture to path; on failure returns false with a reason in error.
bool write_png(const std::string& path, const machine::Picture& picture, std::string& error);

}  // namespace host
