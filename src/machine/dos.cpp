// DOS (int 21h): files in the magazine's directory with DOS's error codes, standard output,
// country-dependent capitalisation, vectors, program end.
//
// Names. A file name is a plain 8.3 name: the directory it lives in is always the magazine's.
// A name with a path separator, a drive, "." or "..", more than one dot, an empty base or a
// character DOS does not allow in names is error 3 (path not found). As DOS does, a base longer
// than 8 characters or an extension longer than 3 is cut to that length. Names compare without
// regard to case (ASCII letters); a host file is found under its name when that name is itself
// a valid 8.3 name, the one spelt exactly as asked first, otherwise the first in sorted order.
// A file that is created gets the name as the program spelt it.
//
// Errors come back with CF set and AX = the DOS code: 2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle, 12 invalid access code, 25 seek error
// (a move before the start of the file). Device errors come back as the run-time library reports
// DOS's critical errors, never as a prompt: 150 write-protected disk (a read-only file system),
// 152 drive not ready (no device or medium), 154 data error (EIO on reading), 160 write fault
// (EIO on writing), 162 general failure (anything else). A full disk is no error: the write
// falls short, as on DOS, and the caller sees the count.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/machine_core.h"

namespace machine {

namespace {

constexpr int first_file_handle = 5;  // 0-4: standard input, output, error, AUX, PRN

bool forbidden_name_char(uint8_t c) {
    if (c <= 0x20) return true;
    return std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Parses `raw` into the 8.3 name as spelt (cut to 8.3). Returns 0, or 3 for a name that is not
// a plain file name. `truncated` tells whether anything was cut.
int parse_name(const std::string& raw, std::string& name, bool& truncated) {
    truncated = false;
    if (raw.empty() || raw == "." || raw == "..") return 3;
    for (char c : raw)
        if (c != '.' && forbidden_name_char(uint8_t(c))) return 3;
    const size_t dot = raw.find('.');
    std::string base = raw.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : raw.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string::npos) return 3;
    if (base.size() > 8) {
        base.resize(8);
        truncated = true;
    }
    if (ext.size() > 3) {
        ext.resize(3);
        truncated = true;
    }
    name = ext.empty() ? base : base + "." + ext;
    return 0;
}

struct Resolved {
    int error = 0;
    std::string given;  // the 8.3 name as spelt
    std::string host;   // the path of the existing host file it names, or empty
    std::string path_for_new;  // where a file of this name is created
};

Resolved resolve(const std::string& directory, const std::string& raw, Dos* cache = nullptr) {
    Resolved r;
    bool truncated = false;
    r.error = parse_name(raw, r.given, truncated);
    if (r.error) return r;
    const std::string key = upper(r.given);
    r.path_for_new = directory + "/" + r.given;
    struct stat st {};
    if (::stat(r.path_for_new.c_str(), &st) == 0) {
        r.host = r.path_for_new;
        return r;
    }
    if (cache) {
        // A name spelt in another case than the file's is looked up once per state of the
        // directory, not scanned for on every open (the archive reader opens its file by name
        // for every read).
        struct stat dir_st {};
        if (::stat(directory.c_str(), &dir_st) == 0 &&
            (dir_st.st_mtim.tv_sec != cache->found_names_mtime.tv_sec ||
             dir_st.st_mtim.tv_nsec != cache->found_names_mtime.tv_nsec)) {
            cache->found_names.clear();
            cache->found_names_mtime = dir_st.st_mtim;
        }
        auto hit = cache->found_names.find(key);
        if (hit != cache->found_names.end()) {
            const std::string path = directory + "/" + hit->second;
            if (::stat(path.c_str(), &st) == 0) {
                r.host = path;
                return r;
            }
            cache->found_names.erase(hit);
        }
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        r.error = 3;
        return r;
    }
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string host_name = entry->d_name;
        std::string parsed;
        bool cut = false;
        if (parse_name(host_name, parsed, cut) == 0 && !cut && parsed == host_name && upper(parsed) == key)
            matches.push_back(host_name);
    }
    ::closedir(dir);
    if (!matches.empty()) {
        std::sort(matches.begin(), matches.end());
        r.host = directory + "/" + matches.front();
        if (cache) cache->found_names[key] = matches.front();
    }
    return r;
}

int error_from_errno(int err, bool writing) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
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

void fail(Registers& r, int code) {
    r.carry = true;
    r.ax = uint16_t(code);
}

void succeed(Registers& r, uint16_t ax) {
    r.carry = false;
    r.ax = ax;
}

// The ASCIIZ string at segment:offset (at most 128 bytes; longer is no valid name).
bool read_asciiz(Machine& m, uint16_t segment, uint16_t offset, std::string& out) {
    out.clear();
    for (int i = 0; i < 128; ++i) {
        uint8_t c;
        copy_from_memory(m, segment, uint16_t(offset + i), &c, 1);
        if (c == 0) return true;
        out.push_back(char(c));
    }
    return false;
}

bool writable_bits(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

int free_handle(const Dos& dos) {
    for (int h = first_file_handle; h < Dos::handle_count; ++h)
        if (dos.handles[size_t(h)].kind == Dos::Handle::closed) return h;
    return -1;
}

Dos::Handle* handle_of(Machine& m, uint16_t bx) {
    if (bx >= Dos::handle_count) return nullptr;
    Dos::Handle& h = m.dos.handles[bx];
    return h.kind == Dos::Handle::closed ? nullptr : &h;
}

// 3Dh: open an existing file, AL bits 0-2 = access (0 read, 1 write, 2 both; the sharing bits
// are ignored). Write access to a file without its owner's write bit is refused with 5 whoever
// the host user is, as DOS refuses a read-only file. On a read-only file system the open
// succeeds, as on a write-protected disk, and writes fail with 150.
void dos_open(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    const uint8_t access = r.al() & 0x07;
    if (access > 2) return fail(r, 12);
    std::string raw;
    if (!read_asciiz(m, r.ds, r.dx, raw)) return fail(r, 3);
    const Resolved name = resolve(m.dos.directory, raw, &m.dos);
    if (name.error) return fail(r, name.error);
    if (name.host.empty()) return fail(r, 2);
    struct stat st {};
    if (::stat(name.host.c_str(), &st) != 0) return fail(r, error_from_errno(errno, false));
    if (S_ISDIR(st.st_mode)) return fail(r, 5);
    if (access != 0 && !writable_bits(st)) return fail(r, 5);
    const int handle = free_handle(m.dos);
    if (handle < 0) return fail(r, 4);
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    bool write_protected = false;
    int fd = ::open(name.host.c_str(), flags | O_CLOEXEC);
    if (fd < 0 && errno == EROFS) {
        write_protected = true;
        fd = ::open(name.host.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return fail(r, error_from_errno(errno, false));
    m.dos.handles[size_t(handle)] = {Dos::Handle::file, fd, access, write_protected};
    succeed(r, uint16_t(handle));
}

// 3Ch: create a file, or truncate the one there, CX = attributes (bit 0 read-only: the file
// is made without write permission, while the handle returned may still write, as on DOS;
// volume label and directory attributes are refused).
void dos_create(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    if (r.cx & 0x18) return fail(r, 5);
    std::string raw;
    if (!read_asciiz(m, r.ds, r.dx, raw)) return fail(r, 3);
    const Resolved name = resolve(m.dos.directory, raw, &m.dos);
    if (name.error) return fail(r, name.error);
    const int handle = free_handle(m.dos);
    if (handle < 0) return fail(r, 4);
    int fd = -1;
    if (!name.host.empty()) {
        struct stat st {};
        if (::stat(name.host.c_str(), &st) != 0) return fail(r, error_from_errno(errno, true));
        if (S_ISDIR(st.st_mode) || !writable_bits(st)) return fail(r, 5);
        fd = ::open(name.host.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    } else {
        fd = ::open(name.path_for_new.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return fail(r, error_from_errno(errno, true));
    if (r.cx & 0x01) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~mode_t(0222));
    }
    m.dos.handles[size_t(handle)] = {Dos::Handle::file, fd, 2, false};
    succeed(r, uint16_t(handle));
}

void dos_close(Machine& m, Registers& r) {
    advance(m, cost_dos_close);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    if (h->kind == Dos::Handle::file) ::close(h->fd);
    *h = Dos::Handle{};
    succeed(r, r.ax);
}

// 3Fh: read CX bytes into DS:DX. Standard input has nothing to give (no console input is
// modelled): it reads 0 bytes.
void dos_read(Machine& m, Registers& r) {
    advance(m, cost_dos_transfer + uint64_t(r.cx) * cost_dos_per_byte);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    if (h->kind != Dos::Handle::file) return succeed(r, 0);
    if (h->access == 1) return fail(r, 5);
    std::vector<uint8_t> buffer(r.cx);
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(h->fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return fail(r, error_from_errno(errno, false));
            break;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    copy_to_memory(m, r.ds, r.dx, buffer.data(), done);
    succeed(r, uint16_t(done));
}

// 40h: write CX bytes from DS:DX. CX = 0 truncates the file at its position, as on DOS.
void dos_write(Machine& m, Registers& r) {
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) {
        advance(m, cost_dos_transfer);
        return fail(r, 6);
    }
    std::vector<uint8_t> buffer(r.cx);
    copy_from_memory(m, r.ds, r.dx, buffer.data(), buffer.size());
    if (h->kind == Dos::Handle::console) {
        advance(m, cost_dos_call);
        console_output(m, buffer.data(), buffer.size());
        return succeed(r, r.cx);
    }
    advance(m, cost_dos_transfer + uint64_t(r.cx) * cost_dos_per_byte);
    if (h->kind == Dos::Handle::null_device) return succeed(r, r.cx);
    if (h->access == 0) return fail(r, 5);
    if (h->write_protected) return fail(r, 150);
    if (buffer.empty()) {
        const off_t at = ::lseek(h->fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(h->fd, at) != 0) return fail(r, error_from_errno(errno, true));
        return succeed(r, 0);
    }
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::write(h->fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // disk full: short
            if (done == 0) return fail(r, error_from_errno(errno, true));
            break;
        }
        done += size_t(n);
    }
    succeed(r, uint16_t(done));
}

// 42h: move the file pointer, AL = 0 from the start (CX:DX unsigned), 1 from the current
// position, 2 from the end (CX:DX signed); the new position in DX:AX.
void dos_seek(Machine& m, Registers& r) {
    advance(m, cost_dos_transfer);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    if (r.al() > 2) return fail(r, 1);
    if (h->kind != Dos::Handle::file) {
        r.dx = 0;
        return succeed(r, 0);
    }
    const uint32_t raw = (uint32_t(r.cx) << 16) | r.dx;
    int64_t target = 0;
    if (r.al() == 0) {
        target = int64_t(raw);
    } else {
        const off_t base = ::lseek(h->fd, 0, r.al() == 1 ? SEEK_CUR : SEEK_END);
        if (base < 0) return fail(r, error_from_errno(errno, false));
        target = int64_t(base) + int64_t(int32_t(raw));
    }
    if (target < 0 || target > int64_t(0xFFFFFFFF)) return fail(r, 25);
    if (::lseek(h->fd, off_t(target), SEEK_SET) < 0) return fail(r, error_from_errno(errno, false));
    r.dx = uint16_t(uint64_t(target) >> 16);
    succeed(r, uint16_t(target));
}

// 41h: delete DS:DX.
void dos_delete(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    std::string raw;
    if (!read_asciiz(m, r.ds, r.dx, raw)) return fail(r, 3);
    const Resolved name = resolve(m.dos.directory, raw, &m.dos);
    if (name.error) return fail(r, name.error);
    if (name.host.empty()) return fail(r, 2);
    struct stat st {};
    if (::stat(name.host.c_str(), &st) != 0) return fail(r, error_from_errno(errno, true));
    if (S_ISDIR(st.st_mode) || !writable_bits(st)) return fail(r, 5);
    if (::unlink(name.host.c_str()) != 0) return fail(r, error_from_errno(errno, true));
    succeed(r, r.ax);
}

// 56h: rename DS:DX to ES:DI. Unlike DOS, which refuses a new name that exists, an existing
// file of the new name is replaced in one step (the host's rename), so that a file rewritten
// through a temporary one is never lost; a read-only or directory target is still refused.
void dos_rename(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    std::string raw_from, raw_to;
    if (!read_asciiz(m, r.ds, r.dx, raw_from) || !read_asciiz(m, r.es, r.di, raw_to)) return fail(r, 3);
    const Resolved from = resolve(m.dos.directory, raw_from, &m.dos);
    if (from.error) return fail(r, from.error);
    if (from.host.empty()) return fail(r, 2);
    const Resolved to = resolve(m.dos.directory, raw_to, &m.dos);
    if (to.error) return fail(r, to.error);
    std::string target = to.path_for_new;
    if (!to.host.empty()) {
        struct stat st {};
        if (::stat(to.host.c_str(), &st) != 0) return fail(r, error_from_errno(errno, true));
        if (S_ISDIR(st.st_mode) || !writable_bits(st)) return fail(r, 5);
        target = to.host;
    }
    if (::rename(from.host.c_str(), target.c_str()) != 0) return fail(r, error_from_errno(errno, true));
    succeed(r, r.ax);
}

// 65h: capitalisation by the country's table (code page 852). AL = 20h one character in DL,
// 21h CX characters at DS:DX, 22h the ASCIIZ string at DS:DX.
void dos_capitalise(Machine& m, Registers& r) {
    switch (r.al()) {
    case 0x20:
        advance(m, cost_dos_call);
        r.dx = uint16_t((r.dx & 0xFF00) | dos_upper_case(uint8_t(r.dx)));
        return succeed(r, r.ax);
    case 0x21: {
        advance(m, cost_dos_call + uint64_t(r.cx) * 25);
        std::vector<uint8_t> text(r.cx);
        copy_from_memory(m, r.ds, r.dx, text.data(), text.size());
        for (uint8_t& c : text) c = dos_upper_case(c);
        copy_to_memory(m, r.ds, r.dx, text.data(), text.size());
        return succeed(r, r.ax);
    }
    case 0x22: {
        for (uint16_t i = 0;; ++i) {
            uint8_t* c = far_bytes(m, r.ds, uint16_t(r.dx + i));
            if (*c == 0 || i == 0xFFFF) break;
            *c = dos_upper_case(*c);
        }
        advance(m, cost_dos_call);
        return succeed(r, r.ax);
    }
    default:
        advance(m, cost_dos_call);
        return fail(r, 1);
    }
}

}  // namespace

// Code page 852: a-z and the code page's lower-case letters to their upper-case forms.
uint8_t dos_upper_case(uint8_t ch) {
    static constexpr uint8_t pairs[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xDE}, {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 0x9D}, {0x89, 0xD3}, {0x8B, 0x8A}, {0x8C, 0xD7}, {0x92, 0x91}, {0x93, 0xE2}, {0x94, 0x99},
        {0x96, 0x95}, {0x98, 0x97}, {0x9C, 0x9B}, {0x9F, 0xAC}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
        {0xA3, 0xE9}, {0xA5, 0xA4}, {0xA7, 0xA6}, {0xA9, 0xA8}, {0xAB, 0x8D}, {0xAD, 0xB8}, {0xBE, 0xBD},
        {0xC7, 0xC6}, {0xD0, 0xD1}, {0xD4, 0xD2}, {0xD8, 0xB7}, {0xE4, 0xE3}, {0xE5, 0xD5}, {0xE7, 0xE6},
        {0xEA, 0xE8}, {0xEC, 0xED}, {0xEE, 0xDD}, {0xFB, 0xEB}, {0xFD, 0xFC},
    };
    if (ch >= 'a' && ch <= 'z') return uint8_t(ch - 'a' + 'A');
    if (ch < 0x80) return ch;
    for (const auto& p : pairs)
        if (p[0] == ch) return p[1];
    return ch;
}

std::string dos_find_file(const std::string& directory, const std::string& name, int& error) {
    const Resolved r = resolve(directory, name);
    error = r.error ? r.error : r.host.empty() ? 2 : 0;
    return error ? std::string() : r.host;
}

void dos_init(Machine& m) {
    m.dos.directory = m.options.directory.empty() ? "." : m.options.directory;
    for (auto& h : m.dos.handles) h = Dos::Handle{};
    m.dos.handles[0].kind = Dos::Handle::console;
    m.dos.handles[1].kind = Dos::Handle::console;
    m.dos.handles[2].kind = Dos::Handle::console;
    m.dos.handles[3].kind = Dos::Handle::null_device;
    m.dos.handles[4].kind = Dos::Handle::null_device;
    for (auto& h : m.dos.handles) h.access = 2;
}

void dos_close_all(Machine& m) {
    for (int i = first_file_handle; i < Dos::handle_count; ++i) {
        Dos::Handle& h = m.dos.handles[size_t(i)];
        if (h.kind == Dos::Handle::file && h.fd >= 0) ::close(h.fd);
        if (h.kind == Dos::Handle::file) h = Dos::Handle{};
    }
}

// Standard output: the bytes go to the host's console as they are, and to the screen through
// the BIOS teletype of the current mode, in every mode; the console device expands tabs to the
// next multiple of 8 columns; the bell beeps. The console driver hands the BIOS BX = 0007h:
// page 0 and, in the graphics modes, colour 7.
constexpr uint8_t console_colour = 0x07;

void console_output(Machine& m, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    m.host.console(bytes, count);
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0x09) {
            for (int n = 0; n < 8; ++n) {
                bios_teletype(m, ' ', console_colour);
                if (m.vga.cursor_column % 8 == 0) break;
            }
        } else {
            bios_teletype(m, bytes[i], console_colour);
        }
    }
}

void dos_service(Machine& m, Registers& r) {
    switch (r.ah()) {
    case 0x02: {  // character output, DL
        advance(m, cost_dos_call);
        const uint8_t c = uint8_t(r.dx);
        console_output(m, &c, 1);
        r.set_al(c);
        break;
    }
    case 0x06:  // direct console output (DL = FFh would be input: nothing is waiting)
        advance(m, cost_dos_call);
        if (uint8_t(r.dx) != 0xFF) {
            const uint8_t c = uint8_t(r.dx);
            console_output(m, &c, 1);
            r.set_al(c);
        } else {
            r.zero = true;
            r.set_al(0);
        }
        break;
    case 0x09: {  // string output up to '$'
        advance(m, cost_dos_call);
        std::vector<uint8_t> text;
        for (uint16_t i = 0; i < 0xFFFF; ++i) {
            const uint8_t c = *far_bytes(m, r.ds, uint16_t(r.dx + i));
            if (c == '$') break;
            text.push_back(c);
        }
        console_output(m, text.data(), text.size());
        r.set_al('$');
        break;
    }
    case 0x19:  // current drive: C:
        advance(m, cost_dos_call);
        r.set_al(2);
        break;
    case 0x25:  // set vector AL to DS:DX
        advance(m, cost_dos_call);
        write_vector(m, r.al(), FarPtr{r.dx, r.ds});
        break;
    case 0x30:  // version: 5.0
        advance(m, cost_dos_call);
        r.ax = 0x0005;
        r.bx = 0;
        r.cx = 0;
        break;
    case 0x35: {  // get vector AL into ES:BX
        advance(m, cost_dos_call);
        const FarPtr v = read_vector(m, r.al());
        r.es = v.segment;
        r.bx = v.offset;
        break;
    }
    case 0x3C:
        dos_create(m, r);
        break;
    case 0x3D:
        dos_open(m, r);
        break;
    case 0x3E:
        dos_close(m, r);
        break;
    case 0x3F:
        dos_read(m, r);
        break;
    case 0x40:
        dos_write(m, r);
        break;
    case 0x41:
        dos_delete(m, r);
        break;
    case 0x42:
        dos_seek(m, r);
        break;
    case 0x4C:
        exit_program(r.al());
    case 0x56:
        dos_rename(m, r);
        break;
    case 0x65:
        dos_capitalise(m, r);
        break;
    default:
        advance(m, cost_dos_call);
        fail(r, 1);  // invalid function
        break;
    }
}

}  // namespace machine
