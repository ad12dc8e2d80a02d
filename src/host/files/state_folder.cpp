#include "host/files/state_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string absolute_directory(const char* variable) {
    const char* v = std::getenv(variable);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// FNV-1a, 64 bits: a short stable name for a path, not a secret.
uint64_t path_hash(const std::string& path) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : path) h = (h ^ c) * 0x100000001b3u;
    return h;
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
    fs::path full = fs::weakly_canonical(fs::absolute(magazine, ec), ec);
    if (ec) full = fs::absolute(magazine);
    std::string name = full.filename().string();
    if (name.empty()) name = "magazine";
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(path_hash(full.string())));
    return base + "/vorx/" + name + "-" + hash;
}

}  // namespace host
