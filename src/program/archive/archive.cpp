// The archive reader: named entries of vorx.AVD, found in the archive's own directory and read
// piece by piece. No file stays open between calls; every operation opens the archive by name.
#include "program/archive/archive.h"

#include <cstring>

#include "common/magazine_format.h"
#include "program/archive/dos_file.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void report_archive_error(int8_t code);

namespace {

constexpr uint8_t read_write_access = 2;
constexpr uint16_t directory_record_bytes = uint16_t(format::directory_record_bytes);
constexpr uint8_t max_stored_name = uint8_t(format::entry_name_chars);
constexpr int32_t max_transfer = 65535;

const char (&archive_extension)[5] = format::archive_extension;

// state().dos_name := the characters, then extension (may be empty), then a NUL. The buffer
// holds 255 characters with the extension and the terminator.
void form_dos_name(const uint8_t* chars, size_t length, const char* extension) {
    uint8_t* n = state().dos_name;
    std::memcpy(n, chars, length);
    std::memcpy(n + length, extension, std::strlen(extension) + 1);
}

void write_console(const char* text) {
    uint8_t* line = state().console_line;
    size_t n = std::strlen(text);
    std::memcpy(line, text, n);
    dos_write(standard_output, line, uint16_t(n));  // never fatal: the result is not tested
}

int32_t little32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

}  // namespace

PascalString<255> pascal(const char* text) {
    PascalString<255> s{};
    size_t n = std::strlen(text);
    if (n > 255) n = 255;
    s.length = uint8_t(n);
    std::memcpy(s.chars, text, n);
    return s;
}

PascalString<255> upcase_name(const PascalString<255>& text) {
    PascalString<255> result = text;
    uint8_t* buffer = state().upcase_buffer;
    std::memcpy(buffer, text.chars, text.length);
    machine::Registers r;
    r.ax = 0x6521;
    r.cx = text.length;
    machine::FarPtr p = machine::far_pointer(buffer);
    r.ds = p.segment;
    r.dx = p.offset;
    machine::interrupt(0x21, r);
    // A failed capitalisation leaves the text as it was.
    if (!r.carry) std::memcpy(result.chars, buffer, text.length);
    return result;
}

static void report_archive_error(int8_t code) {
    if (code == -2) write_console("Dysk wirtualny nie istnieje\r\n");
    if (code == -3) write_console("Plik nie istnieje na dysku\r\n");
    int beeps = (code < 0 ? -int(code) : int(code)) + 1;
    for (int i = 0; i < beeps; ++i) write_console("\a\r\n");
}

int32_t open_entry(ArchiveHandle& handle, const PascalString<255>& name, const PascalString<255>& base) {
    ProgramState& s = state();
    form_dos_name(base.chars, base.length, archive_extension);  // the base as given, not upper-cased
    DosResult opened = dos_open(s.dos_name, read_write_access);
    if (!opened.ok) {
        report_archive_error(-2);
        return -2;
    }
    uint16_t file = opened.value;

    uint8_t* record = s.directory_record;
    std::memset(record, 0, directory_record_bytes);
    DosResult header = dos_read(file, record, 2);
    uint16_t last_record = uint16_t(record[0] | (record[1] << 8));
    PascalString<255> wanted = upcase_name(name);

    // The directory is read afresh, one record at a time, and the first record whose name has the
    // same length and the same bytes wins. A directory that ends with the file (the header or a
    // record read short) ends the search there: the entry counts as missing, instead of matching
    // whatever an earlier record left in the buffer.
    bool found = false;
    bool complete = header.ok && header.value == 2;
    for (uint32_t i = 0; complete && i <= last_record; ++i) {
        DosResult got = dos_read(file, record, directory_record_bytes);
        if (!got.ok || got.value != directory_record_bytes) break;
        uint8_t length = record[0];
        if (length <= max_stored_name && length == wanted.length &&
            std::memcmp(record + 1, wanted.chars, length) == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        dos_close(file);
        report_archive_error(-3);
        return -3;
    }

    handle.offset = little32(record + 13);
    handle.size = little32(record + 17);
    handle.position = 0;
    PascalString<255> upper_base = upcase_name(base);
    size_t n = upper_base.length + 4u;
    if (n > 12) n = 12;
    uint8_t full[255 + 4];
    std::memcpy(full, upper_base.chars, upper_base.length);
    std::memcpy(full + upper_base.length, archive_extension, 4);
    handle.archive_name.length = uint8_t(n);
    std::memcpy(handle.archive_name.chars, full, n);
    dos_close(file);
    return 1;
}

int32_t entry_size(const ArchiveHandle& handle) { return handle.size; }

int32_t read_entry(ArchiveHandle& handle, void* destination, int32_t count) {
    // What open_entry never fills cannot be read: a handle without an archive name (a cleared
    // handle after a failed open_entry), or with numbers no directory record would have given
    // (a negative offset or size, a position outside the entry), delivers nothing, returns 0 and
    // stays as it is. An entry of size 0 is such a case too: every read of it, not only the first,
    // transfers nothing and returns 0, and position stays 0 rather than stepping before the
    // entry's first byte. A count above what one transfer can carry is cut to 65535; a count
    // of 0 or less transfers nothing.
    if (count > max_transfer) count = max_transfer;
    bool filled = handle.archive_name.length >= 1 && handle.archive_name.length <= 12 && handle.offset >= 0 &&
                  handle.size > 0 && handle.position >= 0 && handle.position < handle.size;
    if (!filled || count <= 0) return 0;

    ProgramState& s = state();
    form_dos_name(handle.archive_name.chars, handle.archive_name.length, "");
    DosResult opened = dos_open(s.dos_name, read_write_access);

    // The result and the new position follow from the handle's numbers alone; failures of the
    // move or the transfer (an archive that vanished or is shorter than its directory says) are
    // not detected. The transfer asks for no more than the result, so the destination never
    // receives more than count bytes, and DOS delivers no byte from outside the file.
    uint32_t where = uint32_t(handle.offset) + uint32_t(handle.position);  // both 0..2^31-1
    int32_t remaining = handle.size - handle.position;
    int32_t result = remaining > count ? count : remaining;
    if (opened.ok) {
        uint16_t file = opened.value;
        dos_seek(file, where);
        dos_read(file, destination, uint16_t(result));
        dos_close(file);
    }
    // The read that reaches the end of the entry leaves position on its last byte, so every
    // later read delivers that byte again and returns 1.
    if (remaining > count)
        handle.position += count;
    else
        handle.position = handle.size - 1;
    return result;
}

}  // namespace vorx
