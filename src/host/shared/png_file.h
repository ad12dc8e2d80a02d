// Pictures as PNG files: 8-bit indexed PNGs of the colours shown, the picture's own size.
#pragma once

#include <cstdio>
#include <string>

#include "machine/host_interface.h"

namespace host {

// Writes the picture to path; on failure returns false with a reason in error.
bool write_png(const std::string& path, const machine::Picture& picture, std::string& error);

// The same in two halves, for a file written on another thread: whether the picture can be
// written at all (a size, its pixels, a palette), and the picture written to `file`, which
// open_rewritten (host/files/rewritten_file.h) opened for `path`, and closes. Each thread
// compresses with a compressor of its own.
bool writable_picture(const machine::Picture& picture);
bool write_png_file(std::FILE* file, const std::string& path, const machine::Picture& picture, std::string& error);
// Makes the calling thread's compressor ahead of its first picture.
void prepare_png_compressor();

}  // namespace host
