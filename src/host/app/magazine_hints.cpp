#include "host/app/magazine_hints.h"

#include <strings.h>

#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

bool holds_file(const fs::path& directory, const machine::PackedFiles* packed, const char* name) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        if (::strcasecmp(it->path().filename().c_str(), name) == 0 && it->is_regular_file(ec)) return true;
    if (packed)
        for (const std::string& n : packed->names())
            if (::strcasecmp(n.c_str(), name) == 0) return true;
    return false;
}

}  // namespace

std::string missing_file_hint(const std::string& magazine, const std::string& setup_folder,
                              const machine::PackedFiles* packed) {
    const bool config = holds_file(setup_folder, packed, "vorx.cfg");
    const bool archive = holds_file(setup_folder, packed, "vorx.AVD");
    // The kit builds a magazine into a folder; a zip is packed from one, so no command is named.
    std::error_code ec;
    const bool folder = fs::is_directory(magazine, ec);
    const std::string build = "'vorxkit build SOURCE -o " + magazine + "'";
    const std::string where = magazine == "." ? "the current directory" : magazine;
    if (!config && !archive)
        return "vorx: " + where + " holds no magazine (no vorx.cfg, no vorx.AVD)" +
               (folder ? ": " + build + " makes one from its sources\n" : "\n");
    if (!config)
        return "vorx: " + where + " has no vorx.cfg, the setup the reader starts from: 'vorxkit config -o " +
               (fs::path(setup_folder) / "vorx.cfg").string() + "' makes one (no music, the standard colours)\n";
    if (!archive)
        return "vorx: " + where + " has no vorx.AVD, the magazine's archive" +
               (folder ? ": " + build + " makes it from the magazine's sources\n" : "\n");
    return "";
}

}  // namespace host
