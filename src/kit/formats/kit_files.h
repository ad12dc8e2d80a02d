// Shared helpers of the kit's subcommands: the error type, whole-file reads, and writes that
// never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/bytes.h"
#include "common/failure.h"
#include "common/input_file.h"
#include "common/shown_text.h"

namespace kit {

// The kit's failures are the formats library's (common/failure.h): one type, so that a failure
// to read an archive and one of the kit's own reach the user alike.
using KitError = vorx::Failure;

// The kit is written in the words of the formats library beneath it (src/common): its bytes,
// files, code pages and archive directory.
using namespace vorx;

// The most the kit reads of an input file unless the caller says otherwise: pictures, fonts and
// modules are far smaller (pack takes files as large as the archive's offsets allow).
constexpr uint64_t default_read_limit = uint64_t(64) << 20;
// The most it reads of a text source (an article, the contents, the manifest) or of a text
// entry: an article holds at most 30,001 bytes, so no text it is made from comes near 1 MiB.
constexpr uint64_t text_source_limit = uint64_t(1) << 20;

// The whole of a plain file (see InputFile); KitError naming the file when it cannot be read or
// is larger than max_bytes.
Bytes read_file(const std::filesystem::path& path, uint64_t max_bytes = default_read_limit);

// The text of a text source (the manifest, the palette's list, the contents, an article) as
// an editor saved it: a UTF-8 byte order mark at its start is taken and dropped, in every one.
std::string text_without_mark(const Bytes& bytes);

// A temporary file of the kit's own in `dir`, locked (flock) by this process while it lives, so
// that a clean-up tells it from one a stopped process left (see owned_by_a_running_process).
// Where the file system has unnamed files (O_TMPFILE) it has no name until replace() gives it
// one, so that no kill leaves it behind; elsewhere it is named `prefix` + six characters at once.
// The destructor removes it unless it replaced its target.
class OwnTemporary {
public:
    OwnTemporary(const std::filesystem::path& dir, const std::string& prefix);
    ~OwnTemporary();
    OwnTemporary(const OwnTemporary&) = delete;
    OwnTemporary& operator=(const OwnTemporary&) = delete;
    int fd() const { return fd_; }  // -1 with errno set when it could not be made
    // Renamed over target (a name in the same folder), then the folder synced: 0, or the errno.
    int replace(const std::filesystem::path& target);

private:
    std::filesystem::path dir_;
    std::string prefix_;
    std::string name_;  // its name while it has one
    int fd_ = -1;
};

// The temporary files write_file_atomic makes for a file of this name: "." + name + ".tmp-".
inline std::string temporary_prefix(const std::string& name) { return '.' + name + ".tmp-"; }

// fsync of the folder itself, which makes the renames in it durable: 0, or the errno. A file
// system that cannot sync a folder (EINVAL) counts as done.
int sync_folder(const std::filesystem::path& dir);

// Whether a running process holds an flock on the file or folder (not following a link).
bool owned_by_a_running_process(const std::filesystem::path& path);

// Writes bytes to path atomically: into a temporary file in the same directory (OwnTemporary),
// flushed, then renamed over path, and the folder synced. On any failure the temporary file is
// removed, path is left as it was, and KitError names what went wrong.
void write_file_atomic(const std::filesystem::path& path, const Bytes& bytes);
// The same with the contents given piece by piece: produce calls its argument with each piece.
void write_file_atomic(const std::filesystem::path& path, const std::function<void(const PieceWriter&)>& produce);

// A decimal or 0x-prefixed hexadecimal number in 0..max; KitError naming what otherwise.
unsigned long parse_number(const std::string& text, unsigned long max, const std::string& what);

}  // namespace kit
