#include "host/app/magazine_hints.h"

#include <strings.h>

#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

bool holds_file(const fs::path& directory, const char* name) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        if (::strcasecmp(it->path().filename().c_str(), name) == 0 && it->is_regular_file(ec)) return true;
    return false;
}

}  // namespace

std::string missing_file_hint(const std::string& directory) {
    const bool config = holds_file(directory, "vorx.cfg");
    const bool archive = holds_file(directory, "vorx.AVD");
    const std::string build = "'vorxkit build SOURCE -o " + directory + "'";
    const std::string where = directory == "." ? "the current directory" : directory;
    if (!config && !archive)
        return "vorx: " + where + " holds no magazine (no vorx.cfg, no vorx.AVD): " + build +
               " makes one from its sources\n";
    if (!config)
        return "vorx: " + where + " has no vorx.cfg, the setup the reader starts from: 'vorxkit config -o " +
               (fs::path(directory) / "vorx.cfg").string() + "' makes one (no music, the standard colours)\n";
    if (!archive)
        return "vorx: " + where + " has no vorx.AVD, the magazine's archive: " + build +
               " makes it from the magazine's sources\n";
    return "";
}

}  // namespace host
