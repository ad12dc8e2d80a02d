/*
 * Turns the leading bytes of an archive into directory records and looks names up among them. The
 * announced record count is checked against the bytes at hand before a record is parsed, so the
 * loop itself needs no bounds test. Offsets and sizes are passed on unjudged.
 */
#include "common/archive_directory.h"

#include "common/ascii_text.h"
#include "common/failure.h"

namespace vorx {

std::vector<DirectoryRecord> read_directory(const Bytes& archive, uint64_t file_size) {
    if (file_size == UINT64_MAX) file_size = archive.size();
    if (archive.size() < 2) throw Failure("not an archive: shorter than its 2-byte header");
    // The header holds the last index, not the count: 0 means one record, and 2 means three,
    // ending at 2 + 3 * 21 = 65.
    size_t count = size_t(get16(archive.data())) + 1;
    size_t end = 2 + count * directory_record_size;
    if (archive.size() < end)
        throw Failure("not an archive: the header announces " + std::to_string(count) + " directory records (" +
                      std::to_string(end) + " bytes) but the file holds " + std::to_string(file_size) + " bytes");
    std::vector<DirectoryRecord> dir;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = archive.data() + 2 + i * directory_record_size;
        DirectoryRecord r;
        r.name_length = p[0];
        // The raw length stays in name_length, so a record with length 200 keeps 12 characters but
        // can't match in find_entry.
        size_t n = r.name_length < max_entry_name ? r.name_length : max_entry_name;
        r.name.assign(reinterpret_cast<const char*>(p + 1), n);
        r.offset = int32_t(get32(p + 13));
        r.size = int32_t(get32(p + 17));
        dir.push_back(r);
    }
    return dir;
}

const DirectoryRecord* find_entry(const std::vector<DirectoryRecord>& directory, const std::string& name) {
    const std::string wanted = ascii_upper(name);
    for (const DirectoryRecord& r : directory)
        if (r.name_length == wanted.size() && r.name == wanted) return &r;
    return nullptr;
}

}  // namespace vorx
