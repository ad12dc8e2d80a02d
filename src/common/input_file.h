// A plain file opened for reading, read at offsets, and what stands under a name when it is not
// a plain file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vorx {

// A plain file opened for reading. It is opened without blocking (O_NONBLOCK), so that a named
// pipe or a device standing under the name is never waited on, and anything but a regular file
// is refused before a byte is read: Failure naming the file and saying what stands there.
// A symbolic link to a regular file is read through.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    // count bytes from offset into out; Failure when the file holds fewer.
    void read_at(uint64_t offset, uint8_t* out, size_t count) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// What stands under a name, not following a link: "a named pipe", "a device", "a folder", "a
// socket", "a symbolic link"; empty for a regular file or nothing at all.
std::string kind_of_special(const std::filesystem::path& path);

}  // namespace vorx
