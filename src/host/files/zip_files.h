// A magazine packed as a .zip, read in place: its files (at the root of the zip, or in the one
// folder inside it that holds vorx.AVD) given to the machine's DOS as packed files, decompressed
// when first opened and kept for the run. The zip is only ever read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/magazine_files.h"

struct zip;

namespace host {

// Whether the command line's magazine names a zip (by its name: ".zip" in any case).
bool is_zip_name(const std::string& path);

class ZipFiles final : public machine::PackedFiles {
public:
    // The zip's files, or null with the reason in `error` (names in it shown with control
    // characters escaped): the file is no regular file or no zip, or an entry's name leads
    // outside the zip ("../x", "/x", "C:x"), or a name stands twice (in any case, a backslash
    // and a slash alike: DOS cannot tell them apart, nor can an extraction), or vorx.AVD stands
    // in more than one folder, or a file of the magazine declares more bytes than
    // largest_entry.
    static std::shared_ptr<ZipFiles> open(const std::string& path, std::string& error);
    ~ZipFiles() override;

    // The most a file in the zip may hold: vorx.cfg 64 KiB (the program reads 12 bytes of it),
    // simply.mod what the player loads, any other what DOS keeps of a file in memory.
    static uint64_t largest_entry(const std::string& name);
    static constexpr uint64_t config_entry_limit = uint64_t(64) << 10;
    // The most the files read from the zip hold in all: twice the largest file's bound, as much
    // as vorx.AVD, simply.mod and vorx.cfg at their largest.
    static constexpr uint64_t memory_budget = 2 * uint64_t(machine::memory_file_limit);

    const std::vector<std::string>& names() const override { return names_; }
    // Inflated when first asked for and kept for the run, once: an entry whose bytes are broken,
    // or more or fewer than it declares, is refused (null) then and at every later call.
    machine::FileBytes read(const std::string& name, size_t limit) const override;

private:
    ZipFiles() = default;
    struct Entry {
        uint64_t index = 0;  // in the zip
        uint64_t size = 0;   // as the zip declares it
    };
    ::zip* zip_ = nullptr;
    std::vector<std::string> names_;                           // the magazine's files, as DOS sees them
    std::map<std::string, Entry> entries_;                     // each name's entry in the zip
    mutable std::map<std::string, machine::FileBytes> bytes_;  // read so far (null: refused)
    mutable uint64_t kept_ = 0;                                // the bytes they hold
};

}  // namespace host
