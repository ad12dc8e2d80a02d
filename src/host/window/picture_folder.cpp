/*
 * Finds a directory for a picture and writes it there as a PNG file. An empty path stands for no
 * answer throughout: a lookup that fails yields one, the choice among the candidates skips it, and
 * saving gives up with a message when none is left. The checks on directories take error codes, so
 * a failure there moves on instead of throwing.
 */
#include "host/window/picture_folder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "common/shown_text.h"
#include "host/shared/png_file.h"

namespace host {

namespace fs = std::filesystem;

fs::path pictures_folder() {
    if (const char* p = std::getenv("XDG_PICTURES_DIR"); p && *p) return p;
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path dirs = config && *config ? fs::path(config) : home && *home ? fs::path(home) / ".config" : fs::path();
    if (dirs.empty()) return {};
    std::ifstream in(dirs / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        // A usable line is longer than the key, so its last quote is not the opening one. For
        // XDG_PICTURES_DIR="$HOME/Pictures" the size is 33 and the key 18, which leaves the 14
        // characters $HOME/Pictures.
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = std::string(home ? home : "") + value.substr(5);
        return value;
    }
    return {};
}

fs::path picture_directory(const fs::path& magazine) {
    std::vector<fs::path> candidates;
    candidates.push_back(pictures_folder());
    if (const char* p = std::getenv("HOME"); p && *p) candidates.emplace_back(p);
    std::error_code ec;
    candidates.push_back(fs::current_path(ec));
    candidates.push_back(fs::temp_directory_path(ec));
    for (const fs::path& c : candidates) {
        if (c.empty() || !fs::is_directory(c, ec)) continue;
        std::error_code same_ec;
        // Compares the directories themselves, not their spelling, so a symbolic link to the
        // magazine's directory is passed over too.
        if (!fs::equivalent(c, magazine, same_ec)) return c;
    }
    return {};
}

void save_picture(const machine::Picture& picture, const fs::path& magazine) {
    fs::path dir = picture_directory(magazine);
    if (dir.empty()) {
        std::fprintf(stderr, "vorx: no directory to save the picture in\n");
        return;
    }
    std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    fs::path file = dir / (std::string("vorx-") + stamp + ".png");
    std::error_code ec;
    // A second picture within the same second finds the name taken and gets -2.
    for (int n = 2; fs::exists(file, ec); ++n)
        file = dir / (std::string("vorx-") + stamp + "-" + std::to_string(n) + ".png");
    std::string error;
    if (write_png(file.string(), picture, error))
        std::fprintf(stderr, "vorx: picture saved as %s\n", vorx::shown_text(file.string()).c_str());
    else
        std::fprintf(stderr, "vorx: cannot save the picture: %s\n", vorx::shown_text(error).c_str());
}

}  // namespace host
