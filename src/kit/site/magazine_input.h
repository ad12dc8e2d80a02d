// A stored magazine as the reader finds it: a folder holding vorx.AVD (with vorx.cfg and
// simply.mod beside it), the archive file itself (under any name, with the setup and the module
// beside it), or a zip of the folder, whose files are those the reader takes from it
// (common/zip_layout.h). Only the archive is required; the other two files are taken when they
// are there.
#pragma once

#include <filesystem>
#include <string>

#include "common/archive_reader.h"
#include "kit/formats/kit_files.h"

namespace kit {

struct MagazineInput {
    std::string name;     // the folder's or the zip's name without extension: "issue-3"
    Bytes archive_bytes;  // the whole of vorx.AVD
    ArchiveReader archive;
    Bytes config;  // empty when there is none
    Bytes module;  // empty when there is none
};

// The name a magazine is known by where nothing else names it: its folder's (or its zip's
// without the extension), escaped as shown_text escapes it.
std::string magazine_name(const std::filesystem::path& path);

// KitError naming the path when no archive is there or a file cannot be read. The archive is
// read whole into memory (a magazine is far below default_read_limit): one at a time.
MagazineInput open_magazine(const std::filesystem::path& path);

}  // namespace kit
