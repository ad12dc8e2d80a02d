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

// A zip that is no magazine: the reader refuses it with a message and this exit code
// (EX_DATAERR of sysexits.h, apart from the usage errors' 64 and every code of the program).
constexpr int exit_bad_magazine = 65;

// Whether the command line's magazine names a zip (by its name: ".zip" in any case).
bool is_zip_name(const std::string& path);

class ZipFiles final : public machine::PackedFiles {
public:
    // The zip's files, or null with the reason in `error`: the file is no regular file or no
    // zip, or an entry's name leads outside the zip ("../x", "/x", "C:x"), or a name stands
    // twice (in any case: DOS cannot tell them apart), or vorx.AVD stands in more than one
    // folder.
    static std::shared_ptr<ZipFiles> open(const std::string& path, std::string& error);
    ~ZipFiles() override;

    const std::vector<std::string>& names() const override { return names_; }
    machine::FileBytes read(const std::string& name, size_t limit) const override;

private:
    ZipFiles() = default;
    ::zip* zip_ = nullptr;
    std::vector<std::string> names_;                           // the magazine's files, as DOS sees them
    std::map<std::string, uint64_t> index_;                    // each name's entry in the zip
    mutable std::map<std::string, machine::FileBytes> bytes_;  // read so far
};

}  // namespace host
