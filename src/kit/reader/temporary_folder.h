// A folder of its own under the system's temporary folder (TMPDIR) for what a run of the reader
// needs and writes, removed with all it holds when the record goes, on every path out. It is
// locked while it lives (formats/own_folder.h): the folders of its kind that no running process
// holds, left by runs stopped by a kill, are removed when the next one is made.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kit/formats/own_folder.h"

namespace kit {

class TemporaryFolder {
public:
    // "vorxkit-TAG-XXXXXX"; KitError when it cannot be made.
    explicit TemporaryFolder(const std::string& tag);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder_->path(); }

private:
    std::unique_ptr<OwnFolder> folder_;
};

}  // namespace kit
