/*
 * Turns named blocks of bytes into an archive: a 16-bit number of the last record, a directory of
 * fixed-size records, then the data of all entries end to end. build_archive checks the names and
 * sizes, works out where each entry will lie and passes the records on to build_raw_archive, which
 * lays out the bytes without checking them. entry_data goes the other way and cuts one entry out
 * of a finished archive by its record.
 */
#include "kit/formats/archive_writer.h"

#include <limits>
#include <set>

#include "common/ascii_text.h"

namespace kit {

std::string stored_name(const std::string& name) {
    if (name.empty()) throw KitError("entry name is empty");
    if (name.size() > max_entry_name)
        throw KitError("entry name " + quoted_text(name) + " is longer than 12 characters (" +
                       std::to_string(name.size()) + ")");
    for (unsigned char c : name) {
        if (c < 0x21 || c > 0x7E)
            throw KitError("entry name " + quoted_text(name) + " holds a character other than printable ASCII");
        if (c == '/' || c == '\\') throw KitError("entry name " + quoted_text(name) + " holds a path separator");
    }
    if (name[0] == '.') throw KitError("entry name " + quoted_text(name) + " begins with '.'");
    // Two dots are refused anywhere in the name, so "A..B" fails too.
    if (name.find("..") != std::string::npos) throw KitError("entry name " + quoted_text(name) + " holds '..'");
    return vorx::ascii_upper(name);
}

Bytes build_archive(const std::vector<Entry>& entries) {
    if (entries.empty()) throw KitError("an archive needs at least one entry");
    // The head stores the last record's index in 16 bits, so 65536 entries, the last being 65535,
    // just fit. No entries at all would have no last index, hence the check above.
    if (entries.size() > 65536) throw KitError("an archive holds at most 65536 entries");
    std::vector<DirectoryRecord> records;
    std::set<std::string> seen;
    // Offsets count from the archive's start, so the first entry lies behind the head and the
    // whole directory. With records of 21 bytes and two entries that is 2 + 42 = 44; if the first
    // holds 10 bytes, the second starts at 54.
    uint64_t offset = 2 + directory_record_size * entries.size();
    Bytes payload;
    for (const Entry& e : entries) {
        DirectoryRecord r;
        r.name = stored_name(e.name);
        // Compares the upper-case names, so a.txt and A.TXT clash.
        if (!seen.insert(r.name).second)
            throw KitError("two entries are named " + r.name + "; the reader would find only the first");
        r.name_length = uint8_t(r.name.size());
        // Tested in 64 bits before the casts below: when an entry's end fits in 31 bits, its
        // offset and size do too.
        if (offset + e.data.size() > uint64_t(std::numeric_limits<int32_t>::max()))
            throw KitError("the archive would exceed 2 GiB at entry " + r.name);
        r.offset = int32_t(offset);
        r.size = int32_t(e.data.size());
        offset += e.data.size();
        records.push_back(r);
        payload.insert(payload.end(), e.data.begin(), e.data.end());
    }
    return build_raw_archive(records, payload);
}

Bytes build_raw_archive(const std::vector<DirectoryRecord>& records, const Bytes& payload, int last_record) {
    Bytes out;
    // A last_record of 0 or more is written as given, even where it disagrees with the records; a
    // negative one means the real last index.
    put16(out, uint16_t(last_record >= 0 ? last_record : int(records.size()) - 1));
    for (const DirectoryRecord& r : records) {
        out.push_back(r.name_length);
        for (size_t i = 0; i < max_entry_name; ++i) out.push_back(i < r.name.size() ? uint8_t(r.name[i]) : 0);
        put32(out, uint32_t(r.offset));
        put32(out, uint32_t(r.size));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes entry_data(const Bytes& archive, const DirectoryRecord& r) {
    // Negative values are refused before the casts: offset -1 with size 1 would wrap round to a
    // sum of 0 and pass.
    if (r.offset < 0 || r.size < 0 || uint64_t(r.offset) + uint64_t(r.size) > archive.size())
        throw KitError("entry " + r.name + ": offset " + std::to_string(r.offset) + " and size " +
                       std::to_string(r.size) + " lie outside the archive (" + std::to_string(archive.size()) +
                       " bytes)");
    return Bytes(archive.begin() + r.offset, archive.begin() + r.offset + r.size);
}

}  // namespace kit
