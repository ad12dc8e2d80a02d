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
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
