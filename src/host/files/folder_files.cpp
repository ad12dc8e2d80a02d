/*
 * Lists a folder's regular files once, then reads a file whole when asked and keeps its bytes with
 * the status they were read at. Bytes are shared with callers, and read changes kept_ although it
 * is const, without a lock.
 */
#include "host/files/folder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace host {
namespace {

// The change time also shows a rewrite whose modification time was set back.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

FolderFiles::FolderFiles(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    // A folder that cannot be opened leaves the list empty instead of throwing.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names_.push_back(it->path().filename().string());
}

machine::FileBytes FolderFiles::read(const std::string& name, size_t limit) const {
    if (name.find('/') != std::string::npos) return nullptr;
    const std::string path = folder_ + "/" + name;
    auto kept = kept_.find(name);
    struct stat now {};
    if (kept != kept_.end() && ::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        same_file(now, kept->second.status))
        return kept->second.bytes->size() <= limit ? kept->second.bytes : nullptr;
    // Never waits: a pipe put under the name since is opened without blocking and refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::vector<uint8_t> bytes;
    // Checked on the open descriptor, so type and size belong to the file being read, and before
    // the buffer is sized.
    bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
    if (good) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (good && done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // An end before the expected size fails too, so a part of a file is never kept.
            good = n > 0;
            if (good) done += size_t(n);
        }
    }
    ::close(fd);
    if (!good) return nullptr;
    auto result = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    // The status dates from before the reading, so a later change shows at the next stat.
    kept_[name] = Kept{st, result};
    return result;
}

}  // namespace host
