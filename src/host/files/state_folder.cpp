#include "host/files/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/files/place_file.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// A relative value counts as unset, so the result does not depend on the current directory.
std::string absolute_directory(const char* variable) {
    const char* v = std::getenv(variable);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// FNV-1a, 64 bits: a short stable name for a path, not a secret.
uint64_t path_hash(const std::string& path) {
    // The product wraps modulo 2^64. Any change to these steps renames the folders, and setups
    // already kept would not be found.
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : path) h = (h ^ c) * 0x100000001b3u;
    return h;
}

// Makes the folder `path`, 0700 whatever the umask; errno is kept for the caller on failure.
// A link or anything else made under the name meanwhile is left for the caller's check.
bool make_private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        ::close(fd);
    }
    return true;
}

// Makes `path` and each missing folder above it. "" or the reason it could not.
std::string make_folders(const std::string& path) {
    // For /a/b the levels are /a and /a/b; the search starts at 1 to pass over the root, and a
    // level ending in a slash (from a doubled one) is skipped. EEXIST is accepted, as another
    // process may make the level between stat and mkdir.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        struct stat st {};
        if (!level.empty() && level.back() != '/' && ::stat(level.c_str(), &st) != 0 &&
            (errno != ENOENT || (!make_private_folder(level) && errno != EEXIST)))
            return level + ": " + std::strerror(errno);
        if (slash == std::string::npos) return "";
    }
}

// Files of the setup: the reader's place (place_file.h) is none.
bool holds_files(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    bool any = false;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 && !is_place_file_name(e->d_name))
            any = true;
    ::closedir(d);
    return any;
}

}  // namespace

std::string state_folder(const std::string& magazine) {
    std::string base = absolute_directory("XDG_STATE_HOME");
    if (base.empty()) {
        std::string home = absolute_directory("HOME");
        if (home.empty()) return "";
        base = home + "/.local/state";
    }
    std::error_code ec;
    // Links and dots are resolved so that different spellings of one path share a folder.
    fs::path full = fs::weakly_canonical(fs::absolute(magazine, ec), ec);
    if (ec) full = fs::absolute(magazine);
    std::string name = full.filename().string();
    if (name.empty()) name = "magazine";
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    // Sixteen hex digits and the terminator. The hash covers the whole path, which keeps /a/mag
    // and /b/mag apart.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(path_hash(full.string())));
    return base + "/vorx/" + name + "-" + hash;
}

std::string open_state_folder(const std::string& path, StateFolder& folder) {
    folder = StateFolder{};
    folder.path = path;
    const std::string refused = path + ": refused as the state folder for the setup: ";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Not there, or not to be reached: nothing stands under its name to check.
        const std::string error = make_folders(path);
        if (!error.empty()) {
            // Not a refusal: the empty return lets the caller go on, with the reason in not_made.
            folder.not_made = path + ": the state folder for the setup cannot be made (" + error + ")";
            return "";
        }
        folder.made = true;
        // Looked at again because make_folders accepts a name that someone else made meanwhile.
        if (::lstat(path.c_str(), &st) != 0) return refused + std::strerror(errno);
    }
    // lstat reports the link itself, which this test depends on.
    if (S_ISLNK(st.st_mode)) return refused + "it is a link, and the setup is kept only in a folder of its own";
    if (!S_ISDIR(st.st_mode)) return refused + "it is not a folder";
    if (st.st_uid != ::geteuid()) return refused + "it belongs to another user";
    folder.held_files = holds_files(path);
    return "";
}

std::string close_state_folder(const StateFolder& folder, const std::string& magazine, bool keep) {
    if (folder.path.empty()) return "";
    const bool holds = holds_files(folder.path);
    // Said only when the folder went from empty to holding something, so later runs stay quiet.
    if (holds && !folder.held_files) return "vorx: the setup of " + magazine + " is kept in " + folder.path + "\n";
    // rmdir removes only an empty folder, so a file that arrives after the look above is kept.
    if (!holds && folder.made && !keep) ::rmdir(folder.path.c_str());
    return "";
}

}  // namespace host
