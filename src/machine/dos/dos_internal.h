// What the machine's DOS files share: names found in the magazine's directory, host files
// opened as DOS may open them, and DOS's answers.
#pragma once

#include <sys/stat.h>

#include <string>

#include "machine/core/machine_core.h"

namespace machine {

inline void fail(Registers& r, int code) {
    r.carry = true;
    r.ax = uint16_t(code);
}

inline void succeed(Registers& r, uint16_t ax) {
    r.carry = false;
    r.ax = ax;
}

// int 21h's file functions (dos_files.cpp): false when AH is none of them.
bool dos_file_service(Machine& m, Registers& r);

// A DOS name looked up in the magazine's directory (dos_names.cpp).
struct FoundName {
    int error = 0;      // 0, or 3 for a name that is no plain 8.3 name
    std::string given;  // the 8.3 name as spelt (cut to 8.3)
    enum Where : uint8_t { absent, folder, packed } where = absent;
    std::string host;          // folder: the host path of the name; packed: the packed file's name
    bool link = false;         // folder: the name is a symbolic link
    bool target = false;       // folder: `status` holds what the name leads to (false: a link to nothing)
    struct stat status {};     // folder: what the name leads to, links followed
    std::string path_for_new;  // where a file of this name is made in the folder
};

// `cache` (optional) keeps the names found in another case between calls.
FoundName find_name(const std::string& directory, const PackedFiles* packed, const std::string& raw,
                    Dos* cache = nullptr);

// The DOS error for a host errno.
int error_from_errno(int err, bool writing);

FileIdentity identity_of(const struct stat& st);

// Opens the regular file `path` for reading without waiting on it (a pipe or device put in
// its place between the look-up and the open is closed again at once): the descriptor, or -1
// with the DOS error in `error` (5 for anything that is not a regular file).
int open_regular_file(const std::string& path, int& error, FileIdentity& identity);

// The bytes of the open regular file fd of `size` bytes, read in bounded requests; null when
// the read fails.
FileBytes read_whole_file(int fd, off_t size);

}  // namespace machine
