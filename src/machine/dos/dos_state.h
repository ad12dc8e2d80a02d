// The machine's DOS: its open handles and what it keeps of the magazine's files between calls.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>

#include "machine/magazine_files.h"

namespace machine {

// What tells one state of a host file from another: a file replaced, written or touched has
// another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const FileIdentity& o) const;
};

// A DOS name looked up in the magazine's directory (names.cpp).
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

struct Dos {
    struct Handle {
        enum Kind : uint8_t { closed, console, null_device, file, created } kind = closed;
        uint8_t access = 0;  // 0 read, 1 write, 2 read and write
        // file: read from `bytes` while they are set (a file held in memory), else through fd;
        // a write first opens the host file for writing (never through a link) and drops them.
        // created: fd is the temporary file that close renames over `path`.
        int fd = -1;
        FileBytes bytes;
        bool packed = false;   // a packed file: writes fail as on a write-protected disk
        bool writing = false;  // file: fd is open for writing
        bool failed = false;   // created: a write failed or fell short; close discards it
        uint32_t position = 0;
        std::string path;       // the host file (for created: the name it will have)
        std::string temporary;  // created: the temporary file's path (empty while it has none)
        FileIdentity identity;  // file: the host file as opened
    };
    static constexpr int handle_count = 20;
    std::array<Handle, handle_count> handles{};
    std::string directory;
    const PackedFiles* packed = nullptr;
    mode_t umask = 022;  // the host's, for the files DOS creates

    // Host names found by scanning the directory for a DOS name spelt in another case, by the
    // upper-case name; each is checked to exist before use, and all are forgotten when the
    // directory's modification time moves.
    std::unordered_map<std::string, std::string> found_names;
    struct timespec found_names_mtime {};
    // The names the program's calls looked up in one frame, by the name as the program gave it,
    // with what they found: a frame's calls ask for the same few names again and again (the
    // archive reader opens its file for every entry it reads). Inside a frame only the program
    // runs, and it changes the folder only through DOS, which forgets them at every change it
    // makes (a create, a write, a close that names a new file, a delete, a rename); the host
    // changes files only between frames, so a new frame looks at the folder again.
    std::unordered_map<std::string, FoundName> looked_up;
    uint64_t looked_up_in = 0;  // 1 + the frame the names were looked up in (0: none kept)
    // The packed files by upper-case name.
    std::unordered_map<std::string, std::string> packed_names;

    // Files of the folder held in memory (at most memory_file_limit bytes each, the last
    // cached_file_count opened), each valid while its host file keeps its identity.
    struct CachedFile {
        std::string path;
        FileIdentity identity;
        FileBytes bytes;
    };
    static constexpr size_t cached_file_count = 4;
    std::deque<CachedFile> cache;
};

}  // namespace machine
