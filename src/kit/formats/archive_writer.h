// The archive vorx.AVD as the kit writes and reads it: a 16-bit last_record, one 21-byte
// directory record per entry (name length, 12 name bytes, offset, size; little-endian), then the
// entries' data one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/magazine_format.h"
#include "kit/formats/kit_files.h"

namespace kit {

constexpr size_t max_entry_name = vorx::format::entry_name_chars;
constexpr size_t directory_record_size = vorx::format::directory_record_bytes;

struct Entry {
    std::string name;  // as the reader asks for it: any case, at most 12 characters
    Bytes data;
};

// The name as it is stored: upper-cased. KitError when it is empty, longer than 12 characters,
// or holds anything but printable ASCII (the reader upper-cases through the code page, so only
// ASCII names are stored as the reader will look for them), a path separator, a leading '.' or
// "..": every stored name is also a safe file name to extract to.
std::string stored_name(const std::string& name);

// The archive bytes: names checked and upper-cased, data in the order given. KitError for a bad
// name, two entries with the same stored name (the second could never be found), no entry at
// all (the directory holds last_record + 1 records), or more than fits the format.
Bytes build_archive(const std::vector<Entry>& entries);

// One directory record exactly as it stands in the file.
struct DirectoryRecord {
    std::string name;  // the name length's first bytes of the 12 (length capped at 12)
    uint8_t name_length = 0;
    int32_t offset = 0;
    int32_t size = 0;
};

// Archive bytes from raw records, written as given (nothing checked, nothing upper-cased; a
// name longer than 12 bytes is cut, name_length is written as it stands), followed by payload:
// for tests that need directories the checked writer refuses. When last_record is given it is
// written in place of records.size() - 1.
Bytes build_raw_archive(const std::vector<DirectoryRecord>& records, const Bytes& payload, int last_record = -1);

// The directory of archive bytes: the whole archive, or its start when file_size gives the
// size of the whole. KitError when the file is shorter than its header and the directory that
// last_record announces.
std::vector<DirectoryRecord> read_directory(const Bytes& archive, uint64_t file_size = UINT64_MAX);

// The first record whose stored name equals the upper-cased name, as the reader finds it;
// nullptr when none does.
const DirectoryRecord* find_entry(const std::vector<DirectoryRecord>& directory, const std::string& name);

// An entry's bytes; KitError when its offset and size do not lie inside the archive.
Bytes entry_data(const Bytes& archive, const DirectoryRecord& record);

}  // namespace kit
