// DOS names in the magazine's directory.
//
// A file name is a plain 8.3 name: the directory it lives in is always the magazine's. A name
// with a path separator, a drive, "." or "..", more than one dot, an empty base or a character
// DOS does not allow in names is error 3 (path not found). As DOS does, a base longer than 8
// characters or an extension longer than 3 is cut to that length. Names compare without regard
// to case (ASCII letters); a host file is found under its name when that name is itself a valid
// 8.3 name, the one spelt exactly as asked first, otherwise the first in sorted order. The
// folder's files come before the packed files of a zip. A file that is created gets the name as
// the program spelt it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ascii_text.h"
#include "machine/dos/dos_internal.h"

namespace machine {

namespace {

bool forbidden_name_char(uint8_t c) {
    if (c <= 0x20) return true;
    return std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

// Parses `raw` into the 8.3 name as spelt (cut to 8.3). Returns 0, or 3 for a name that is not
// a plain file name. `truncated` tells whether anything was cut.
int parse_name(const std::string& raw, std::string& name, bool& truncated) {
    truncated = false;
    if (raw.empty() || raw == "." || raw == "..") return 3;
    for (char c : raw)
        if (c != '.' && forbidden_name_char(uint8_t(c))) return 3;
    const size_t dot = raw.find('.');
    std::string base = raw.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : raw.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string::npos) return 3;
    if (base.size() > 8) {
        base.resize(8);
        truncated = true;
    }
    if (ext.size() > 3) {
        ext.resize(3);
        truncated = true;
    }
    name = ext.empty() ? base : base + "." + ext;
    return 0;
}

// Whether a host name is one a DOS name can find: a valid 8.3 name as it stands.
bool dos_visible(const std::string& host_name) {
    std::string parsed;
    bool cut = false;
    return parse_name(host_name, parsed, cut) == 0 && !cut && parsed == host_name;
}

// What the name at path holds: lstat, then stat through a link. False when nothing is there.
bool look_at(const std::string& path, FoundName& r) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    r.where = FoundName::folder;
    r.host = path;
    r.link = S_ISLNK(st.st_mode);
    r.target = true;
    r.status = st;
    if (r.link) r.target = ::stat(path.c_str(), &r.status) == 0;
    return true;
}

// The host name in `directory` that the upper-case DOS name `key` finds by a scan, or empty.
std::string scan_directory(const std::string& directory, const std::string& key, Dos* cache) {
    if (cache) {
        // A name spelt in another case than the file's is looked up once per state of the
        // directory, not scanned for on every open (the archive reader opens its file by name
        // for every read).
        struct stat dir_st {};
        if (::stat(directory.c_str(), &dir_st) == 0 && (dir_st.st_mtim.tv_sec != cache->found_names_mtime.tv_sec ||
                                                        dir_st.st_mtim.tv_nsec != cache->found_names_mtime.tv_nsec)) {
            cache->found_names.clear();
            cache->found_names_mtime = dir_st.st_mtim;
        }
        auto hit = cache->found_names.find(key);
        if (hit != cache->found_names.end()) {
            struct stat st {};
            if (::lstat((directory + "/" + hit->second).c_str(), &st) == 0) return hit->second;
            cache->found_names.erase(hit);
        }
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string host_name = entry->d_name;
        if (dos_visible(host_name) && vorx::ascii_upper(host_name) == key) matches.push_back(host_name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    if (cache) cache->found_names[key] = matches.front();
    return matches.front();
}

// The packed file the upper-case DOS name `key` finds, or empty.
std::string find_packed(const PackedFiles& packed, const std::string& key, Dos* cache) {
    if (cache && !cache->packed_names.empty()) {
        auto hit = cache->packed_names.find(key);
        return hit == cache->packed_names.end() ? std::string() : hit->second;
    }
    std::vector<std::string> names;
    for (const std::string& n : packed.names())
        if (dos_visible(n)) names.push_back(n);
    std::sort(names.begin(), names.end());
    std::string found;
    for (const std::string& n : names) {
        if (cache) cache->packed_names.emplace(vorx::ascii_upper(n), n);
        if (found.empty() && vorx::ascii_upper(n) == key) found = n;
    }
    return found;
}

}  // namespace

FoundName find_name(const std::string& directory, const PackedFiles* packed, const std::string& raw, Dos* cache) {
    FoundName r;
    bool truncated = false;
    r.error = parse_name(raw, r.given, truncated);
    if (r.error) return r;
    const std::string key = vorx::ascii_upper(r.given);
    r.path_for_new = directory + "/" + r.given;
    if (look_at(r.path_for_new, r)) return r;
    const std::string host_name = scan_directory(directory, key, cache);
    if (!host_name.empty() && look_at(directory + "/" + host_name, r)) return r;
    if (packed) {
        const std::string packed_name = find_packed(*packed, key, cache);
        if (!packed_name.empty()) {
            r.where = FoundName::packed;
            r.host = packed_name;
            return r;
        }
    }
    // The folder itself is missing (a zip's folder before its first file): nothing is in it.
    struct stat dir_st {};
    if (!packed && ::stat(directory.c_str(), &dir_st) != 0) r.error = 3;
    return r;
}

}  // namespace machine
