/*
 * Opens a file once and does all its checks and reads through that one descriptor, which the
 * object owns until it is destroyed. Reads carry their own offset, so they share no file position
 * and may come in any order. Errors are thrown as Failure with the path in front.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/failure.h"

namespace vorx {

namespace fs = std::filesystem;

namespace {

std::string special_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return S_ISREG(mode) ? "" : "not a plain file";
}

}  // namespace

InputFile::InputFile(const fs::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw Failure(path.string() + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // close may change errno, so it is saved first. The destructor does not run when a
        // constructor throws, hence the explicit close on both failure paths.
        int err = errno;
        ::close(fd_);
        throw Failure(path.string() + ": cannot open: " + std::strerror(err));
    }
    // The type comes from the open descriptor, not the name, so it describes the very file that
    // will be read.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Failure(path.string() + ": is " + special_kind(st.st_mode) + ", not a plain file");
    }
    size_ = uint64_t(st.st_size);
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::read_at(uint64_t offset, uint8_t* out, size_t count) const {
    while (count > 0) {
        // Bounded requests: a file that grows or shrinks while it is read ends the read there.
        size_t ask = count < (size_t(1) << 20) ? count : (size_t(1) << 20);
        ssize_t n = ::pread(fd_, out, ask, off_t(offset));
        // A signal arrived before any data did; nothing has advanced, so the same request is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(path_.string() + ": read error: " + std::strerror(errno));
        // Zero bytes means end of file with count still above zero; without this the loop would
        // never end.
        if (n == 0) throw Failure(path_.string() + ": cut short while it was read");
        // pread may return less than was asked, so all three move on by what actually came.
        out += n;
        offset += uint64_t(n);
        count -= size_t(n);
    }
}

std::string kind_of_special(const fs::path& path) {
    struct stat st {};
    // A name that cannot be examined gives the same empty answer as a regular file.
    if (::lstat(path.c_str(), &st) != 0) return "";
    return special_kind(st.st_mode);
}

}  // namespace vorx
