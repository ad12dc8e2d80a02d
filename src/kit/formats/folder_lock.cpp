/*
 * Takes an flock on an open folder descriptor: one immediate try, then polling for a second, then
 * a blocking call. A folder that cannot be opened leaves held() false without an error, so callers
 * must check it.
 */
#include "kit/formats/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace kit {

FolderLock::FolderLock(const std::filesystem::path& folder, bool exclusive, bool wait,
                       const std::function<void()>& waiting) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const int how = exclusive ? LOCK_EX : LOCK_SH;
    auto take = [&](int flags) {
        int r;
        // A signal can interrupt flock, which is then simply asked again.
        while ((r = ::flock(fd_, how | flags)) != 0 && errno == EINTR) {}
        return r == 0;
    };
    held_ = take(LOCK_NB);
    if (held_ || !wait || errno != EWOULDBLOCK) return;
    // A second of asking now and then, before saying that it waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!held_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held_ = take(LOCK_NB);
    }
    if (held_) return;
    if (waiting) waiting();
    held_ = take(0);
}

FolderLock::~FolderLock() {
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kit
