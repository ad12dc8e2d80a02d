// Where the export and the shelf are written: a folder, made whole beside its place and moved
// in at the end (a failure leaves the place as it was), or a zip, written the same way.
//
// The place must be absent, an empty folder, or an earlier output of the kit (it holds the
// marker file .vorxkit-output): that one is replaced as a whole. Anything else is refused
// before a file is written, so that a mistyped -o never empties a folder of someone's files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kit/formats/kit_files.h"

namespace kit {

class SiteOutput {
public:
    virtual ~SiteOutput() = default;
    // A file at a relative path ("issues/a/index.html"); folders are made as needed.
    virtual void put(const std::string& path, const Bytes& bytes) = 0;
    void put(const std::string& path, const std::string& text) { put(path, Bytes(text.begin(), text.end())); }
    // Every regular file under folder, at prefix/its relative path, except those whose first
    // path part is in skip.
    void put_tree(const std::filesystem::path& folder, const std::string& prefix,
                  const std::vector<std::string>& skip = {});
    // The file `existing` of the earlier output at the same place, at a relative path, as it
    // stands: its bytes and its time kept (a hard link, where the folder takes one).
    virtual void keep(const std::string& path, const std::filesystem::path& existing);
    // Moves the output into its place. Without it the destructor removes what was written.
    virtual void commit() = 0;
};

// KitError when the place is taken by something the kit did not write.
std::unique_ptr<SiteOutput> open_output(const std::filesystem::path& place, const std::string& made_by);

}  // namespace kit
