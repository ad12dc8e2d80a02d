// The machine's DOS: its open handles and what it keeps of the magazine's files between calls.
#pragma once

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
