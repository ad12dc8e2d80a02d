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

// `cache` (optional) keeps the names found in another case between calls.
FoundName find_name(const std::string& directory, const PackedFiles* packed, const std::string& raw,
                    Dos* cache = nullptr);

// The DOS error for a host errno.
int error_from_errno(int err, bool writing);

FileIdentity identity_of(const struct stat& st);

// The DOS error for a host errno met while a new name is made in the directory: a full
// directory (ENOSPC: no inode or no room for the entry; a quota) is "access denied" (5), as DOS
// answers a create in a full directory; others as error_from_errno.
int error_for_new_name(int err);

// The machine's temporary files in the magazine's directory, `.vorx-` and six characters when
// they have a name. Each is locked (flock) by the process that made it while it lives, so that
// a start tells one left by a process that was stopped from one in use. make_temporary: an open
// file in `directory` (unnamed where the file system allows, `name` empty; else `name` is its
// path), or -1 with the DOS error. publish_temporary: the file renamed over `path` (named first
// when unnamed), then the folder synced; 0 or the DOS error, and `name` the path to remove when
// it failed. remove_left_temporaries: those no running process locks, removed; how many.
int make_temporary(const std::string& directory, std::string& name, int& error);
int publish_temporary(const std::string& directory, int fd, std::string& name, const std::string& path);
int remove_left_temporaries(const std::string& directory);

// Opens the regular file `path` for reading without waiting on it (a pipe or device put in
// its place between the look-up and the open is closed again at once): the descriptor, or -1
// with the DOS error in `error` (5 for anything that is not a regular file).
int open_regular_file(const std::string& path, int& error, FileIdentity& identity);

// The bytes of the open regular file fd of `size` bytes, read in bounded requests; null when
// the read fails.
FileBytes read_whole_file(int fd, off_t size);

}  // namespace machine
