// The archive vorx.AVD as the kit writes it: a 16-bit last_record, one 21-byte directory record
// per entry (name length, 12 name bytes, offset, size; little-endian), then the entries' data one
// after another. Its directory as the reader reads it is common/archive_directory.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/archive_directory.h"
#include "kit/formats/kit_files.h"

namespace kit {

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

// Archive bytes from raw records, written as given (nothing checked, nothing upper-cased; a
// name longer than 12 bytes is cut, name_length is written as it stands), followed by payload:
// for tests that need directories the checked writer refuses. When last_record is given it is
// written in place of records.size() - 1.
Bytes build_raw_archive(const std::vector<DirectoryRecord>& records, const Bytes& payload, int last_record = -1);

// An entry's bytes; KitError when its offset and size do not lie inside the archive.
Bytes entry_data(const Bytes& archive, const DirectoryRecord& record);

}  // namespace kit
