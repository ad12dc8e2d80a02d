// The files a manifest names, kept inside the manifest's own folder: a source folder is handed
// around (copied, shared, built by others), and a build must take nothing from outside it.
#pragma once

#include <filesystem>
#include <string>

namespace kit {

// The file a manifest value names, relative to base (the manifest's folder). KitError naming
// the value when it is an absolute path, when it climbs out with "..", or when it (or a folder
// on its way) is a symbolic link whose target lies outside base.
std::filesystem::path source_file(const std::filesystem::path& base, const std::string& value);

// KitError when file, found inside base (an article in the articles folder), is a symbolic link
// or lies under one whose target leaves base.
void check_inside_source(const std::filesystem::path& base, const std::filesystem::path& file);

}  // namespace kit
