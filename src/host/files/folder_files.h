// A magazine folder read in place, as the files of a zip are: the machine's DOS finds its files
// beside those of a folder of the host's own, which takes what DOS writes (the setup's vorx.cfg).
// For a folder the reader cannot write to, such as the installed sample under /usr/share.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "machine/magazine_files.h"

namespace host {

class FolderFiles : public machine::PackedFiles {
public:
    // The regular files of `folder` (links to them too) as they stand now.
    explicit FolderFiles(std::string folder);
    const std::vector<std::string>& names() const override { return names_; }
    // Read when asked, so that a file changed since is read as it is then; while the host file
    // keeps the identity it was read at (device, inode, size, modification and change times),
    // the bytes read then are given again after one stat (vorx.AVD is opened for every entry).
    machine::FileBytes read(const std::string& name, size_t limit) const override;

private:
    struct Kept {
        struct stat status {};
        machine::FileBytes bytes;
    };
    std::string folder_;
    std::vector<std::string> names_;
    mutable std::map<std::string, Kept> kept_;
};

}  // namespace host
