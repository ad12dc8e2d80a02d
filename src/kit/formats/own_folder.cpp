/*
 * Makes temporary folders that are locked while their maker lives, and clears away those that a
 * stopped process left. The flock is what the two sides share: the constructor holds it through
 * fd_ until the destructor closes it, and the system drops it when the process ends.
 * remove_left_folders therefore takes a folder it can lock at once as abandoned, and passes over
 * one it cannot.
 */
#include "kit/formats/own_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

OwnFolder::OwnFolder(const fs::path& dir, const std::string& prefix) {
    // Made, then locked: a clean-up that comes between the two removes it, which the check
    // after the lock finds (the name no longer leads to the folder locked), and it is made anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = ((dir.empty() ? fs::path(".") : dir) / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            const int err = errno;
            throw KitError("cannot make a folder in " + (dir.empty() ? std::string(".") : dir.string()) + ": " +
                           std::strerror(err));
        }
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {
        }, named{};
        // Device and inode together identify a folder, so a different one made since under the
        // same name is not mistaken for the one locked.
        const bool ours = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
                          ::lstat(pattern.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                          held.st_ino == named.st_ino;
        if (ours) {
            path_ = pattern;
            fd_ = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
    }
    throw KitError("cannot make a folder in " + dir.string() + ": it is removed as soon as it is made");
}

// The folder is emptied before the descriptor is closed, so the lock covers the whole removal. The
// error code keeps remove_all from throwing out of a destructor.
OwnFolder::~OwnFolder() {
    if (!kept_) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    if (fd_ >= 0) ::close(fd_);
}

// The six characters are those mkdtemp fills in: with prefix "run-", "run-a1B2c3" matches and
// "run-a1B2" does not.
bool is_own_folder_name(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

int remove_left_folders(const fs::path& dir, const std::string& prefix,
                        const std::function<void(const fs::path&)>& before_removal) {
    std::error_code ec;
    // Names are gathered first, so that removals do not disturb the iteration.
    std::vector<fs::path> named;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_own_folder_name(it->path().filename().string(), prefix)) named.push_back(it->path());
    int removed = 0;
    for (const fs::path& p : named) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Another user's folder is left alone, and LOCK_NB passes over a locked one instead of
        // waiting for its owner.
        struct stat st {};
        // Held while it is emptied: a run that made it and has not locked it yet finds it gone.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (before_removal) before_removal(p);
            fs::remove_all(p, ec);
            // A folder only partly removed is not counted.
            if (!ec) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace kit
