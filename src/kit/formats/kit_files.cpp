#include "kit/formats/kit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace kit {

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
    if (fd_ < 0) throw KitError(path.string() + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        throw KitError(path.string() + ": cannot open: " + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw KitError(path.string() + ": is " + special_kind(st.st_mode) + ", not a plain file");
    }
    size_ = uint64_t(st.st_size);
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::read_at(uint64_t offset, uint8_t* out, size_t count) const {
    while (count > 0) {
        // Bounded requests: a file that grows or shrinks while it is read ends the read there.
        size_t ask = count < (size_t(1) << 20) ? count : (size_t(1) << 20);
        ssize_t n = ::pread(fd_, out, ask, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw KitError(path_.string() + ": read error: " + std::strerror(errno));
        if (n == 0) throw KitError(path_.string() + ": cut short while it was read");
        out += n;
        offset += uint64_t(n);
        count -= size_t(n);
    }
}

std::string kind_of_special(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    return special_kind(st.st_mode);
}

Bytes read_file(const fs::path& path, uint64_t max_bytes) {
    InputFile in(path);
    if (in.size() > max_bytes)
        throw KitError(path.string() + ": " + std::to_string(in.size()) + " bytes, more than the " +
                       std::to_string(max_bytes) + " read here");
    Bytes bytes(size_t(in.size()));
    in.read_at(0, bytes.data(), bytes.size());
    return bytes;
}

void write_file_atomic(const fs::path& path, const Bytes& bytes) {
    write_file_atomic(path, [&](const PieceWriter& write) { write(bytes.data(), bytes.size()); });
}

void write_file_atomic(const fs::path& path, const std::function<void(const PieceWriter&)>& produce) {
    // Only a plain file is replaced: a device, a folder or a link standing at the target would
    // be swapped for a file by the rename, which is never what the caller meant.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw KitError(path.string() + ": not a plain file; refusing to replace it");
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern = (dir / ('.' + path.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw KitError(path.string() + ": cannot write in " + dir.string() + ": " + std::strerror(errno));
    auto fail = [&](const std::string& what) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        fd = -1;
        ::unlink(name.data());
        throw KitError(path.string() + ": " + what + ": " + std::strerror(err));
    };
    try {
        produce([&](const uint8_t* data, size_t count) {
            size_t done = 0;
            while (done < count) {
                ssize_t n = ::write(fd, data + done, count - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    fail("write failed");
                }
                done += size_t(n);
            }
        });
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.data());
        }
        throw;
    }
    // mkstemp makes the file 0600: a replaced file keeps its permissions, a new one gets the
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
    if (::fchmod(fd, mode) != 0) fail("cannot set permissions");
    if (::fsync(fd) != 0) fail("cannot flush");
    if (::close(fd) != 0) {
        fd = -1;
        fail("cannot close");
    }
    fd = -1;
    if (::rename(name.data(), path.c_str()) != 0) fail("cannot replace");
}

std::string printable(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string q = "'";
    for (unsigned char c : text) {
        if (c >= 0x20 && c <= 0x7E) {
            q += char(c);
        } else {
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        }
    }
    return q + "'";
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
