// Host files as the machine's DOS opens them: regular files only, never waited on, read in
// bounded requests; and DOS's error codes for what the host says.
//
// Errors come back with CF set and AX = the DOS code: 2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle, 12 invalid access code, 25 seek error
// (a move before the start of the file). Device errors come back as the run-time library reports
// DOS's critical errors, never as a prompt: 150 write-protected disk (a read-only file system),
// 152 drive not ready (no device or medium), 154 data error (EIO on reading), 160 write fault
// (EIO on writing), 162 general failure (anything else). A full disk is no error: the write
// falls short, as on DOS, and the caller sees the count.
//
// Only regular files are DOS's files. A folder, a named pipe, a socket or a device standing
// under a magazine file's name is "access denied" (5), as DOS answers for a name that is there
// but is no file it may open (a directory); nothing is ever opened in a way that waits (a pipe
// with no writer), and a file is checked again once open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "machine/dos/dos_internal.h"

namespace machine {

bool FileIdentity::operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

int error_from_errno(int err, bool writing) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ELOOP:  // a link met where nothing may be written through one
        return 5;
    case EBADF:
        return 6;
    case EROFS:
        return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return 152;
    case EIO:
        return writing ? 160 : 154;
    default:
        return 162;
    }
}

int open_regular_file(const std::string& path, int& error, FileIdentity& identity) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = error_from_errno(errno, false);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = 5;
        return -1;
    }
    identity = identity_of(st);
    return fd;
}

// Requests of at most this many bytes.
constexpr size_t read_request = size_t(1) << 20;

FileBytes read_whole_file(int fd, off_t size) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(size));
    size_t done = 0;
    while (done < bytes->size()) {
        const size_t want = std::min(read_request, bytes->size() - done);
        const ssize_t n = ::pread(fd, bytes->data() + done, want, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;  // the file shrank: what it holds now
        done += size_t(n);
    }
    bytes->resize(done);
    return bytes;
}

int error_for_new_name(int err) { return err == ENOSPC || err == EDQUOT ? 5 : error_from_errno(err, true); }

namespace {

constexpr char temporary_prefix[] = ".vorx-";
constexpr size_t temporary_name_length = sizeof temporary_prefix - 1 + 6;

bool is_temporary_name(const char* name) {
    return std::strlen(name) == temporary_name_length &&
           std::strncmp(name, temporary_prefix, sizeof temporary_prefix - 1) == 0;
}

// flock(2); in the browser, where the reader is the only process, every lock is had.
bool lock(int fd, int how) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    (void)how;
    return true;
#else
    return ::flock(fd, how) == 0;
#endif
}

std::string random_temporary_name() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device device;
    std::string name = temporary_prefix;
    while (name.size() < temporary_name_length) name += letters[device() % (sizeof letters - 1)];
    return name;
}

}  // namespace

int make_temporary(const std::string& directory, std::string& name, int& error) {
    name.clear();
    int fd = -1;
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    // Unnamed while it is written, so that no kill leaves it; named (locked already) at its
    // close. The name is made through /proc, so without it the file is named at once.
    if (::access("/proc/self/fd", X_OK) == 0) fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string pattern = directory + "/" + temporary_prefix + "XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            error = error_for_new_name(errno);
            return -1;
        }
        name = pattern;
    }
    lock(fd, LOCK_EX);  // this process's, while it lives (a file system without locks: no matter)
    return fd;
}

int publish_temporary(const std::string& directory, int fd, std::string& name, const std::string& path) {
    if (name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; name.empty(); ++attempt) {
            const std::string candidate = directory + "/" + random_temporary_name();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                name = candidate;
            else if (errno != EEXIST || attempt > 100)
                return error_for_new_name(errno);
        }
    }
    if (::rename(name.c_str(), path.c_str()) != 0) return error_for_new_name(errno);
    name.clear();
    // The rename made durable. A file system that syncs no folder (the browser's) says EINVAL.
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    const int synced = ::fsync(dir) == 0 || errno == EINVAL ? 0 : error_from_errno(errno, true);
    ::close(dir);
    return synced;
}

int remove_left_temporaries(const std::string& directory) {
    DIR* d = ::opendir(directory.c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (const struct dirent* e = ::readdir(d))
        if (is_temporary_name(e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
    int removed = 0;
    for (const std::string& n : names) {
        const std::string path = directory + "/" + n;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // Unlocked: no running process owns it. Removed while it still stands under the name.
        if (lock(fd, LOCK_EX | LOCK_NB) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

FileBytes read_magazine_file(const std::string& folder, const PackedFiles* packed, const std::string& name,
                             size_t limit) {
    const FoundName found = find_name(folder, packed, name);
    if (found.error || found.where == FoundName::absent) return nullptr;
    if (found.where == FoundName::packed) return packed->read(found.host, limit);
    if (!found.target || !S_ISREG(found.status.st_mode) || size_t(found.status.st_size) > limit) return nullptr;
    int error = 0;
    FileIdentity identity;
    const int fd = open_regular_file(found.host, error, identity);
    if (fd < 0) return nullptr;
    FileBytes bytes = size_t(identity.size) <= limit ? read_whole_file(fd, identity.size) : nullptr;
    ::close(fd);
    return bytes;
}

}  // namespace machine
