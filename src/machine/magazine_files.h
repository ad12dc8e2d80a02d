// The magazine's directory as the machine's DOS and module player see it: a folder on the host
// (MachineOptions::directory), and, when the magazine is a zip read in place, the zip's files
// under it (MachineOptions::packed). DOS finds a name in the folder first, then among the packed
// files; everything DOS writes goes to the folder, which for a zip is a folder of its own (the
// host's choice), so that the packed files are never changed. The host decides which magazine it
// is; the machine sees only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace machine {

using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Read-only files of a magazine: plain names and their bytes.
class PackedFiles {
public:
    virtual ~PackedFiles() = default;
    // The files' names as stored (without the folder they may stand in).
    virtual const std::vector<std::string>& names() const = 0;
    // The bytes of `name` (one of names()); null when they cannot be read or are more than
    // `limit`.
    virtual FileBytes read(const std::string& name, size_t limit) const = 0;
};

// Packed files held in memory (fuzz targets and tests give a magazine this way).
class FilesInMemory final : public PackedFiles {
public:
    void add(const std::string& name, std::vector<uint8_t> bytes) {
        names_.push_back(name);
        files_.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    }
    const std::vector<std::string>& names() const override { return names_; }
    FileBytes read(const std::string& name, size_t limit) const override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return files_[i]->size() <= limit ? files_[i] : nullptr;
        return nullptr;
    }

private:
    std::vector<std::string> names_;
    std::vector<FileBytes> files_;
};

// A file the machine holds in memory is at most this large: a file of the folder that DOS
// opens (vorx.AVD is opened for every entry read) is read once and kept while it is unchanged
// when it is no larger, and a packed file can be opened at all only when it is no larger. The
// largest magazines hold a few megabytes; a zip's file is decompressed whole when it is first
// opened.
constexpr size_t memory_file_limit = size_t(64) << 20;

// The bytes of the magazine file `name` (a DOS name, found as DOS finds it: a regular file of
// the folder, a link to one, or a packed file), at most `limit`: null when there is no such
// file, it is something else (a pipe, a device, a folder) or it holds more.
FileBytes read_magazine_file(const std::string& folder, const PackedFiles* packed, const std::string& name,
                             size_t limit);

}  // namespace machine
