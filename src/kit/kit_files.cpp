#include "kit/kit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kit {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw KitError(path.string() + ": is a directory, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw KitError(path.string() + ": cannot open: " + std::strerror(errno));
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw KitError(path.string() + ": read error");
    return bytes;
}

void write_file_atomic(const fs::path& path, const Bytes& bytes) {
    // Only a plain file is replaced: a device, a folder or a link standing at the target would
    // be swapped for a file by the rename, which is never what the caller meant.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw KitError(path.string() + ": not a plain file; refusing to replace it");
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw KitError(path.string() + ": cannot write in " + dir.string() + ": " + std::strerror(errno));
    auto fail = [&](const std::string& what) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        throw KitError(path.string() + ": " + what + ": " + std::strerror(err));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write failed");
        }
        done += size_t(n);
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
    if (!ok || used != text.size())
        throw KitError(what + ": '" + text + "' is not a number");
    if (v > max)
        throw KitError(what + ": " + text + " is out of range (0 to " + std::to_string(max) + ")");
    return v;
}

}  // namespace kit
