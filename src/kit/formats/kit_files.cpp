#include "kit/formats/kit_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "kit/formats/disk_faults.h"

namespace kit {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& path, uint64_t max_bytes) {
    InputFile in(path);
    if (in.size() > max_bytes)
        throw KitError(path.string() + ": " + std::to_string(in.size()) + " bytes, more than the " +
                       std::to_string(max_bytes) + " read here");
    Bytes bytes(size_t(in.size()));
    in.read_at(0, bytes.data(), bytes.size());
    return bytes;
}

std::string text_without_mark(const Bytes& bytes) {
    const size_t mark = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return std::string(bytes.begin() + std::ptrdiff_t(mark), bytes.end());
}

void write_file_atomic(const fs::path& path, const Bytes& bytes) {
    write_file_atomic(path, [&](const PieceWriter& write) { write(bytes.data(), bytes.size()); });
}

namespace {

// A name of the pattern `prefix` + six random letters and digits.
std::string random_name(const std::string& prefix) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device device;
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += letters[device() % (sizeof letters - 1)];
    return name;
}

}  // namespace

OwnTemporary::OwnTemporary(const fs::path& dir, const std::string& prefix) : dir_(dir), prefix_(prefix) {
#ifdef O_TMPFILE
    // A file with no name while it is written: a kill leaves nothing. It gets its name (already
    // locked) only when it is published.
    // (Named later through /proc: without it, named at once as below.)
    if (::access("/proc/self/fd", X_OK) == 0) fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_EX);
        return;
    }
#endif
    // A file system without unnamed files: a name of the pattern at once, locked while it lives,
    // so that a clean-up finds it owned. (Made and locked are two steps: a clean-up between
    // them is told apart by the name gone at the rename.)
    std::string pattern = (dir / (prefix + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_EX);
    name_ = name.data();
}

OwnTemporary::~OwnTemporary() {
    if (!name_.empty()) ::unlink(name_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

int OwnTemporary::replace(const fs::path& target) {
    if (name_.empty()) {
        // Named now, through the descriptor's entry in /proc (a link from an unnamed file needs no
        // privilege that way); the name is locked from its first moment.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; name_.empty(); ++attempt) {
            const std::string name = (dir_ / random_name(prefix_)).string();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
            } else if (errno != EEXIST || attempt > 100) {
                return errno;
            }
        }
    }
    if (::rename(name_.c_str(), target.c_str()) != 0) return errno;
    name_.clear();
    return sync_folder(dir_);
}

int sync_folder(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // EINVAL: a file system that syncs no folder (the browser's); its renames are as durable as
    // its files.
    if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
    ::close(fd);
    return error;
}

bool owned_by_a_running_process(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool owned = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return owned;
}

void write_file_atomic(const fs::path& path, const std::function<void(const PieceWriter&)>& produce) {
    // Only a plain file is replaced: a device, a folder or a link standing at the target would
    // be swapped for a file by the rename, which is never what the caller meant.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw KitError(path.string() + ": not a plain file; refusing to replace it");
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    OwnTemporary temporary(dir, temporary_prefix(path.filename().string()));
    const int fd = temporary.fd();
    auto fail = [&](const std::string& what, int err) {
        throw KitError(path.string() + ": " + what + ": " + std::strerror(err));
    };
    if (fd < 0) {
        const int err = errno;
        throw KitError(path.string() + ": cannot write in " + dir.string() + ": " + std::strerror(err));
    }
    produce([&](const uint8_t* data, size_t count) {
        size_t done = 0;
        while (done < count) {
            if (const int injected = injected_write_error()) fail("write failed", injected);
            ssize_t n = ::write(fd, data + done, count - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("write failed", errno);
            }
            done += size_t(n);
        }
    });
    // The temporary file is made 0600: a replaced file keeps its permissions, a new one gets the
    // usual permissions of a new file.
    struct stat old {};
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail("cannot set permissions", errno);
    if (::fsync(fd) != 0) fail("cannot flush", errno);
    if (const int err = temporary.replace(path)) fail("cannot replace", err);
}

unsigned long parse_number(const std::string& text, unsigned long max, const std::string& what) {
    size_t used = 0;
    unsigned long v = 0;
    // Decimal, or hexadecimal after 0x; a leading zero does not make it octal.
    bool ok = !text.empty() && std::isalnum(static_cast<unsigned char>(text[0]));
    if (ok) {
        try {
            bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            v = std::stoul(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
            if (hex) used += 2;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok || used != text.size()) throw KitError(what + ": '" + text + "' is not a number");
    if (v > max) throw KitError(what + ": " + text + " is out of range (0 to " + std::to_string(max) + ")");
    return v;
}

}  // namespace kit
