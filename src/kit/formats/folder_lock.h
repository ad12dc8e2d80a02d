// The lock the kit takes on a folder it writes into: an flock on the folder itself (no lock
// file), held while the object lives. Exclusive for what writes (a build into its output
// folder, an export's swap into the folder that holds it); shared for what reads a magazine
// folder (check), which then never sees a build half moved in.
#pragma once

#include <filesystem>
#include <functional>

namespace kit {

class FolderLock {
public:
    // wait: block until the lock is had (else held() says whether it was); `waiting` is called
    // once when the lock is still not had after a second of waiting.
    FolderLock(const std::filesystem::path& folder, bool exclusive, bool wait,
               const std::function<void()>& waiting = {});
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace kit
