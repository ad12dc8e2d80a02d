#include "host/app/magazine_hints.h"

#include <strings.h>

#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

// What stands under the name (in any case) in the directory or among the packed files: "" for
// a regular file (a link to one too), "absent", or what else it is ("a named pipe", "a folder",
// "a device", "a socket", "a link to nothing").
std::string what_stands(const fs::path& directory, const machine::PackedFiles* packed, const char* name) {
    std::error_code ec;
    std::string found = "absent";
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (::strcasecmp(it->path().filename().c_str(), name) != 0) continue;
        const fs::file_status st = it->status(ec);
        if (fs::is_regular_file(st)) return "";
        found = fs::is_fifo(st)                                             ? "a named pipe"
                : fs::is_directory(st)                                      ? "a folder"
                : fs::is_character_file(st) || fs::is_block_file(st)        ? "a device"
                : fs::is_socket(st)                                         ? "a socket"
                : fs::is_symlink(it->symlink_status(ec)) && !fs::exists(st) ? "a link to nothing"
                                                                            : "not a regular file";
    }
    if (packed)
        for (const std::string& n : packed->names())
            if (::strcasecmp(n.c_str(), name) == 0) return "";
    return found;
}

}  // namespace

std::string missing_file_hint(const std::string& magazine, const std::string& setup_folder,
                              const machine::PackedFiles* packed) {
    const std::string config_stands = what_stands(setup_folder, packed, "vorx.cfg");
    const std::string archive_stands = what_stands(setup_folder, packed, "vorx.AVD");
    const bool config = config_stands.empty(), archive = archive_stands.empty();
    // The kit builds a magazine into a folder; a zip is packed from one, so no command is named.
    std::error_code ec;
    const bool folder = fs::is_directory(magazine, ec);
    const std::string build = "'vorxkit build SOURCE -o " + magazine + "'";
    const std::string where = magazine == "." ? "the current directory" : magazine;
    // A name that holds something else is said to be that: DOS opens regular files only.
    for (const auto& [name, stands] : {std::pair{"vorx.cfg", config_stands}, std::pair{"vorx.AVD", archive_stands}})
        if (stands != "absent" && !stands.empty())
            return "vorx: " + where + ": " + name + " is " + stands + ", not a regular file\n";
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
