// A folder of its own under the system's temporary folder (TMPDIR) for what a run of the reader
// needs and writes, removed with all it holds when the record goes, on every path out.
#pragma once

#include <filesystem>
#include <string>

namespace kit {

class TemporaryFolder {
public:
    // "vorxkit-TAG-XXXXXX"; KitError when it cannot be made.
    explicit TemporaryFolder(const std::string& tag);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kit
