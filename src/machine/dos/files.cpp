// DOS's file services (int 21h 3Ch-42h, 56h) on the magazine's directory.
//
// Writing. A file DOS creates (3Ch) is written to a temporary file of the machine's own in the
// same folder (unnamed while it is written where the file system allows, else an unpredictable
// name made exclusively, so never through a link; DOS cannot name it; locked by this process
// while it lives, and removed at the next start when a kill left it), which close renames over
// the file's name in one step, then syncs the folder: the old file stays whole until then, and is
// replaced whole and durably, a link standing under the name included (the link itself is
// replaced, never the file it leads to). A full directory (no inode left, no room for the name)
// is "access denied" (5), as DOS answers a create there. A write that fails or falls short marks the new file
// as failed, and its close removes it instead; so does every way out of the program with the
// file still open (a run-time error, the window closed). The program sees DOS's results: the
// create, the counts written, the close. Until the close, other handles on the name see the
// old file.
//
// A file opened with write access (3Dh, AL = 1 or 2) is written in place, opened for writing at
// its first write and never through a link: a write through a link is "access denied" (5); the
// file read through the link is the one it leads to.
//
// Reading. A regular file of the folder no larger than memory_file_limit is read whole when it
// is opened and kept, with its identity (device, inode, size, modification and change times),
// for the opens that follow: while the host file keeps its identity an open costs one look at
// the name and no host read, move or close (the archive reader opens vorx.AVD for every entry
// it reads), and the name is looked at once a frame (the names a frame looked up are kept
// until DOS changes the folder or the frame ends, the host changing files only between frames).
// A packed file is read from the bytes its zip gives.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "machine/dos/dos_internal.h"

namespace machine {

namespace {

constexpr int first_file_handle = 5;  // 0-4: standard input, output, error, AUX, PRN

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

// The names looked up are kept for the rest of the frame (Dos::looked_up).
bool read_name(Machine& m, uint16_t segment, uint16_t offset, FoundName& found) {
    std::string raw;
    if (!read_asciiz(m, segment, offset, raw)) return false;
    Dos& dos = m.dos;
    if (dos.looked_up_in != m.clock.frame + 1) {
        dos.looked_up.clear();
        dos.looked_up_in = m.clock.frame + 1;
    }
    auto kept = dos.looked_up.find(raw);
    if (kept == dos.looked_up.end())
        kept = dos.looked_up.emplace(raw, find_name(dos.directory, dos.packed, raw, &dos)).first;
    found = kept->second;
    return true;
}

// DOS changes the folder: the names looked up may find something else now.
void folder_changes(Dos& dos) { dos.looked_up.clear(); }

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

// The folder file's bytes as held, when the host file still has the identity they were read at.
FileBytes cached_bytes(Dos& dos, const std::string& path, const FileIdentity& id) {
    for (const Dos::CachedFile& c : dos.cache)
        if (c.path == path) return c.identity == id ? c.bytes : nullptr;
    return nullptr;
}

void forget(Dos& dos, const std::string& path) {
    dos.cache.erase(
        std::remove_if(dos.cache.begin(), dos.cache.end(), [&](const Dos::CachedFile& c) { return c.path == path; }),
        dos.cache.end());
}

void remember(Dos& dos, const std::string& path, const FileIdentity& id, const FileBytes& bytes) {
    forget(dos, path);
    if (dos.cache.size() == Dos::cached_file_count) dos.cache.pop_front();
    dos.cache.push_back({path, id, bytes});
}

// A file handle's host file opened for writing, in place of what it was read through.
int open_for_writing(Dos& dos, Dos::Handle& h) {
    if (h.packed) return 150;
    if (h.writing) return 0;
    const int fd = ::open(h.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno, true);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != h.identity.device ||
        st.st_ino != h.identity.inode) {
        ::close(fd);  // another file stands under the name now
        return 5;
    }
    if (h.fd >= 0) ::close(h.fd);
    h.fd = fd;
    h.bytes.reset();
    h.writing = true;
    forget(dos, h.path);
    return 0;
}

// 3Dh: open an existing file, AL bits 0-2 = access (0 read, 1 write, 2 both; the sharing bits
// are ignored). Write access to a file without its owner's write bit is refused with 5 whoever
// the host user is, as DOS refuses a read-only file. On a read-only file system (and for a
// packed file) the open succeeds, as on a write-protected disk, and writes fail with 150.
void dos_open(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    const uint8_t access = r.al() & 0x07;
    if (access > 2) return fail(r, 12);
    FoundName name;
    if (!read_name(m, r.ds, r.dx, name)) return fail(r, 3);
    if (name.error) return fail(r, name.error);
    if (name.where == FoundName::absent) return fail(r, 2);
    Dos::Handle h;
    h.kind = Dos::Handle::file;
    h.access = access;
    h.path = name.host;
    if (name.where == FoundName::packed) {
        h.packed = true;
        h.bytes = m.dos.packed->read(name.host, memory_file_limit);
        if (!h.bytes) return fail(r, 5);
    } else {
        if (!name.target) return fail(r, 2);  // a link to nothing
        if (!S_ISREG(name.status.st_mode)) return fail(r, 5);
        if (access != 0 && !writable_bits(name.status)) return fail(r, 5);
        h.identity = identity_of(name.status);
        h.bytes = cached_bytes(m.dos, h.path, h.identity);
    }
    const int handle = free_handle(m.dos);
    if (handle < 0) return fail(r, 4);
    if (!h.bytes) {
        int error = 0;
        h.fd = open_regular_file(h.path, error, h.identity);
        if (h.fd < 0) return fail(r, error);
        if (size_t(h.identity.size) <= memory_file_limit) {
            h.bytes = read_whole_file(h.fd, h.identity.size);
            const int read_error = errno;
            ::close(h.fd);
            h.fd = -1;
            if (!h.bytes) return fail(r, error_from_errno(read_error, false));
            remember(m.dos, h.path, h.identity, h.bytes);
        }
    }
    m.dos.handles[size_t(handle)] = std::move(h);
    succeed(r, uint16_t(handle));
}

// 3Ch: create a file, or truncate the one there, CX = attributes (bit 0 read-only: the file
// is made without write permission, while the handle returned may still write, as on DOS;
// volume label and directory attributes are refused). An existing file that is read-only, or
// a name that holds no file (a folder, a pipe, a device), is "access denied".
void dos_create(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    if (r.cx & 0x18) return fail(r, 5);
    FoundName name;
    if (!read_name(m, r.ds, r.dx, name)) return fail(r, 3);
    if (name.error) return fail(r, name.error);
    std::string target = name.path_for_new;
    if (name.where == FoundName::folder) {
        if (name.target && (!S_ISREG(name.status.st_mode) || !writable_bits(name.status))) return fail(r, 5);
        target = name.host;
    }
    const int handle = free_handle(m.dos);
    if (handle < 0) return fail(r, 4);
    if (m.dos.packed) {
        // A zip's folder of its own is made when the first file is written into it.
        std::error_code ec;
        std::filesystem::create_directories(m.dos.directory, ec);
        if (ec) return fail(r, error_for_new_name(ec.value()));
    }
    folder_changes(m.dos);
    std::string temporary;
    int error = 0;
    const int fd = make_temporary(m.dos.directory, temporary, error);
    if (fd < 0) return fail(r, error);
    // The host's mode for a new file, always readable and writable by its owner (a DOS file of
    // normal attributes is; the browser's file system reports a umask of 0777).
    mode_t mode = (0666 & ~m.dos.umask) | 0600;
    if (r.cx & 0x01) mode &= ~mode_t(0222);
    ::fchmod(fd, mode);
    Dos::Handle h;
    h.kind = Dos::Handle::created;
    h.access = 2;
    h.fd = fd;
    h.writing = true;
    h.path = target;
    h.temporary = temporary;
    m.dos.handles[size_t(handle)] = std::move(h);
    succeed(r, uint16_t(handle));
}

// A created file's end: renamed over its name, or removed when it failed. 0, or the DOS error.
int finish_created(Dos& dos, Dos::Handle& h, bool keep) {
    folder_changes(dos);
    int error = 0;
    if (keep && ::fsync(h.fd) != 0) error = error_from_errno(errno, true);
    // Closed only once it stands under its name: locked until then.
    if (keep && !error) error = publish_temporary(dos.directory, h.fd, h.temporary, h.path);
    if (!h.temporary.empty()) ::unlink(h.temporary.c_str());
    if (::close(h.fd) != 0 && keep && !error) error = error_from_errno(errno, true);
    forget(dos, h.path);
    return error;
}

void dos_close(Machine& m, Registers& r) {
    advance(m, cost_dos_close);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    int error = 0;
    if (h->kind == Dos::Handle::created) {
        error = finish_created(m.dos, *h, !h->failed);
    } else if (h->fd >= 0) {
        ::close(h->fd);
    }
    *h = Dos::Handle{};
    if (error) return fail(r, error);
    succeed(r, r.ax);
}

// 3Fh: read CX bytes into DS:DX. Standard input has nothing to give (no console input is
// modelled): it reads 0 bytes.
void dos_read(Machine& m, Registers& r) {
    advance(m, cost_dos_transfer + uint64_t(r.cx) * cost_dos_per_byte);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    if (h->kind != Dos::Handle::file && h->kind != Dos::Handle::created) return succeed(r, 0);
    if (h->access == 1) return fail(r, 5);
    if (h->bytes) {
        const std::vector<uint8_t>& bytes = *h->bytes;
        const size_t n = h->position < bytes.size() ? std::min<size_t>(r.cx, bytes.size() - h->position) : 0;
        if (n) copy_to_memory(m, r.ds, r.dx, bytes.data() + h->position, n);
        h->position += uint32_t(n);
        return succeed(r, uint16_t(n));
    }
    std::vector<uint8_t> buffer(r.cx);
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(h->fd, buffer.data() + done, buffer.size() - done, off_t(h->position) + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return fail(r, error_from_errno(errno, false));
            break;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    copy_to_memory(m, r.ds, r.dx, buffer.data(), done);
    h->position += uint32_t(done);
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
    folder_changes(m.dos);  // the file's size and times
    if (const int error = open_for_writing(m.dos, *h)) return fail(r, error);
    const bool created = h->kind == Dos::Handle::created;
    if (buffer.empty()) {
        if (::ftruncate(h->fd, off_t(h->position)) != 0) {
            h->failed = created;
            return fail(r, error_from_errno(errno, true));
        }
        return succeed(r, 0);
    }
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pwrite(h->fd, buffer.data() + done, buffer.size() - done, off_t(h->position) + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // disk full: short
            if (done == 0) {
                h->failed = created;
                return fail(r, error_from_errno(errno, true));
            }
            break;
        }
        done += size_t(n);
    }
    if (done < buffer.size()) h->failed = created;
    h->position += uint32_t(done);
    succeed(r, uint16_t(done));
}

// 42h: move the file pointer, AL = 0 from the start (CX:DX unsigned), 1 from the current
// position, 2 from the end (CX:DX signed); the new position in DX:AX.
void dos_seek(Machine& m, Registers& r) {
    advance(m, cost_dos_transfer);
    Dos::Handle* h = handle_of(m, r.bx);
    if (!h) return fail(r, 6);
    if (r.al() > 2) return fail(r, 1);
    if (h->kind != Dos::Handle::file && h->kind != Dos::Handle::created) {
        r.dx = 0;
        return succeed(r, 0);
    }
    const uint32_t raw = (uint32_t(r.cx) << 16) | r.dx;
    int64_t target = 0;
    if (r.al() == 0) {
        target = int64_t(raw);
    } else {
        int64_t base = h->position;
        if (r.al() == 2) {
            struct stat st {};
            if (h->bytes)
                base = int64_t(h->bytes->size());
            else if (::fstat(h->fd, &st) == 0)
                base = int64_t(st.st_size);
            else
                return fail(r, error_from_errno(errno, false));
        }
        target = base + int64_t(int32_t(raw));
    }
    if (target < 0 || target > int64_t(0xFFFFFFFF)) return fail(r, 25);
    h->position = uint32_t(target);
    r.dx = uint16_t(uint64_t(target) >> 16);
    succeed(r, uint16_t(target));
}

// 41h: delete DS:DX. A link is removed itself; a packed file cannot be.
void dos_delete(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    FoundName name;
    if (!read_name(m, r.ds, r.dx, name)) return fail(r, 3);
    if (name.error) return fail(r, name.error);
    if (name.where == FoundName::absent || (name.where == FoundName::folder && !name.target)) return fail(r, 2);
    if (name.where == FoundName::packed) return fail(r, 5);
    if (!S_ISREG(name.status.st_mode) || !writable_bits(name.status)) return fail(r, 5);
    folder_changes(m.dos);
    if (::unlink(name.host.c_str()) != 0) return fail(r, error_from_errno(errno, true));
    forget(m.dos, name.host);
    succeed(r, r.ax);
}

// 56h: rename DS:DX to ES:DI. As on DOS, a new name that is taken (by any file, a read-only or
// packed one too, or by the file itself in another case) is "access denied"; nothing is
// replaced. A link is renamed itself.
void dos_rename(Machine& m, Registers& r) {
    advance(m, cost_dos_open);
    FoundName from, to;
    if (!read_name(m, r.ds, r.dx, from) || !read_name(m, r.es, r.di, to)) return fail(r, 3);
    if (from.error) return fail(r, from.error);
    if (from.where == FoundName::absent || (from.where == FoundName::folder && !from.target)) return fail(r, 2);
    if (from.where == FoundName::packed || !S_ISREG(from.status.st_mode)) return fail(r, 5);
    if (to.error) return fail(r, to.error);
    if (to.where != FoundName::absent) return fail(r, 5);
    folder_changes(m.dos);
#ifdef RENAME_NOREPLACE
    int done = ::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.path_for_new.c_str(), RENAME_NOREPLACE);
#else
    // No exclusive rename here (the browser's file system, one thread, no other writer).
    int done = -1;
    errno = ENOSYS;
#endif
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exclusive rename: the name was free a moment ago.
        done = ::rename(from.host.c_str(), to.path_for_new.c_str());
    }
    if (done != 0) return fail(r, error_from_errno(errno, true));
    forget(m.dos, from.host);
    succeed(r, r.ax);
}

}  // namespace

bool dos_file_service(Machine& m, Registers& r) {
    switch (r.ah()) {
    case 0x3C:
        dos_create(m, r);
        return true;
    case 0x3D:
        dos_open(m, r);
        return true;
    case 0x3E:
        dos_close(m, r);
        return true;
    case 0x3F:
        dos_read(m, r);
        return true;
    case 0x40:
        dos_write(m, r);
        return true;
    case 0x41:
        dos_delete(m, r);
        return true;
    case 0x42:
        dos_seek(m, r);
        return true;
    case 0x56:
        dos_rename(m, r);
        return true;
    default:
        return false;
    }
}

void dos_close_all(Machine& m) {
    for (int i = first_file_handle; i < Dos::handle_count; ++i) {
        Dos::Handle& h = m.dos.handles[size_t(i)];
        if (h.kind == Dos::Handle::created)
            finish_created(m.dos, h, false);
        else if (h.kind == Dos::Handle::file && h.fd >= 0)
            ::close(h.fd);
        if (h.kind == Dos::Handle::file || h.kind == Dos::Handle::created) h = Dos::Handle{};
    }
}

}  // namespace machine
