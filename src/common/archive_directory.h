// The directory of the archive vorx.AVD as the reader reads it: a 16-bit last_record, then one
// 21-byte record per entry (name length, 12 name bytes, offset, size; little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/magazine_format.h"

namespace vorx {

constexpr size_t max_entry_name = format::entry_name_chars;
constexpr size_t directory_record_size = format::directory_record_bytes;

// One directory record exactly as it stands in the file.
struct DirectoryRecord {
    std::string name;  // the name length's first bytes of the 12 (length capped at 12)
    uint8_t name_length = 0;
    int32_t offset = 0;
    int32_t size = 0;
};

// The directory of archive bytes: the whole archive, or its start when file_size gives the
// size of the whole. Failure when the file is shorter than its header and the directory that
// last_record announces.
std::vector<DirectoryRecord> read_directory(const Bytes& archive, uint64_t file_size = UINT64_MAX);

// The first record whose stored name equals the upper-cased name, as the reader finds it;
// nullptr when none does.
const DirectoryRecord* find_entry(const std::vector<DirectoryRecord>& directory, const std::string& name);

}  // namespace vorx
