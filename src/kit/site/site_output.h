// Where the export, the shelf and the preview are written: a folder, made whole beside its
// place and swapped in at the end (a failure leaves the place as it was), or a zip, written the
// same way.
//
// The place must be absent, an empty folder, or an earlier output of the kit (it holds the
// marker file .vorxkit-output): that one is replaced as a whole. Anything else is refused
// before a file is written, so that a mistyped -o never empties a folder of someone's files.
//
// The new output is written in a staging folder beside the place (.vorxkit-new-XXXXXX, locked
// while it is written: a short name, whatever the place's). The swap is one step: the staging
// folder and the place exchanged (renameat2's RENAME_EXCHANGE), or where the file system has no
// exchange, the old output moved aside into .vorxkit-old-XXXXXX (which names its place) and the
// new one moved in. Every run into the same folder first removes what stopped runs left there
// (folders of these patterns no running process locks), putting back an old output whose new
// one never came; runs into one folder swap one at a time (an flock on the folder).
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
    // KitError when it cannot be written; the output is then broken(), and a commit refused.
    void put(const std::string& path, const Bytes& bytes);
    void put(const std::string& path, const std::string& text) { put(path, Bytes(text.begin(), text.end())); }
    // Every regular file under folder, at prefix/its relative path, except those whose first
    // path part is in skip.
    void put_tree(const std::filesystem::path& folder, const std::string& prefix,
                  const std::vector<std::string>& skip = {});
    // The file `existing` of the earlier output at the same place, at a relative path, as it
    // stands: its bytes and its time kept (a hard link, where the folder takes one). KitError
    // and broken() as put.
    void keep(const std::string& path, const std::filesystem::path& existing);
    // Moves the output into its place. Without it the destructor removes what was written.
    virtual void commit() = 0;
    // Whether a write into the output has failed (a full disk): no input's fault, and the whole
    // output is to be given up.
    bool broken() const { return broken_; }

protected:
    virtual void write(const std::string& path, const Bytes& bytes) = 0;
    // keep's own: the file's bytes written, unless the output can do better.
    virtual void link(const std::string& path, const std::filesystem::path& existing);

private:
    bool broken_ = false;
};

// KitError when the place is taken by something the kit did not write.
std::unique_ptr<SiteOutput> open_output(const std::filesystem::path& place, const std::string& made_by);

}  // namespace kit
