// Shared helpers of the kit's subcommands: the error type, whole-file reads, and writes that
// never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit {

// A failure the user can act on; what() is the whole message, without the program's name.
struct KitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// The most the kit reads of an input file unless the caller says otherwise: pictures, fonts and
// modules are far smaller (pack takes files as large as the archive's offsets allow).
constexpr uint64_t default_read_limit = uint64_t(64) << 20;
// The most it reads of a text source (an article, the contents, the manifest) or of a text
// entry: an article holds at most 30,001 bytes, so no text it is made from comes near 1 MiB.
constexpr uint64_t text_source_limit = uint64_t(1) << 20;

// A plain file opened for reading. It is opened without blocking (O_NONBLOCK), so that a named
// pipe or a device standing under the name is never waited on, and anything but a regular file
// is refused before a byte is read: KitError naming the file and saying what stands there.
// A symbolic link to a regular file is read through.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    // count bytes from offset into out; KitError when the file holds fewer.
    void read_at(uint64_t offset, uint8_t* out, size_t count) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// What stands under a name, not following a link: "a named pipe", "a device", "a folder", "a
// socket", "a symbolic link"; empty for a regular file or nothing at all.
std::string kind_of_special(const std::filesystem::path& path);

// The whole of a plain file (see InputFile); KitError naming the file when it cannot be read or
// is larger than max_bytes.
Bytes read_file(const std::filesystem::path& path, uint64_t max_bytes = default_read_limit);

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
using PieceWriter = std::function<void(const uint8_t* data, size_t count)>;
void write_file_atomic(const std::filesystem::path& path, const std::function<void(const PieceWriter&)>& produce);

// Little-endian integers.
inline void put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// text in single quotes, bytes outside printable ASCII written as \xNN: for messages.
std::string printable(const std::string& text);

// A decimal or 0x-prefixed hexadecimal number in 0..max; KitError naming what otherwise.
unsigned long parse_number(const std::string& text, unsigned long max, const std::string& what);

}  // namespace kit
