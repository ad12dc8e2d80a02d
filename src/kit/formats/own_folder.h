// A folder of the kit's own while it works: a staging folder beside an output, a temporary
// folder for the reader's runs. Made as `prefix` + six random characters and locked (flock) by
// this process while the record lives, so that a clean-up tells it from one that a process
// stopped by a kill left behind; those are removed by the next run, never by their age.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kit {

class OwnFolder {
public:
    // KitError naming the folder it was to be made in, and why not.
    OwnFolder(const std::filesystem::path& dir, const std::string& prefix);
    // Removed with all it holds, unless kept.
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Left where it is when the record goes (it has been moved into its place).
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Whether name is `prefix` and six letters or digits, as OwnFolder makes them.
bool is_own_folder_name(const std::string& name, const std::string& prefix);

// The folders of the pattern in dir that are this user's and that no running process locks:
// each is locked, handed to `before_removal` (when given: to put back what it holds), then
// removed with all it holds. The number removed.
int remove_left_folders(const std::filesystem::path& dir, const std::string& prefix,
                        const std::function<void(const std::filesystem::path&)>& before_removal = {});

}  // namespace kit
