// An archive read as the reader reads it: its directory first, then only the entries asked for,
// each at its offset, never the whole file. From a file (see InputFile: plain files only) or
// from bytes in memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/archive_directory.h"
#include "common/bytes.h"
#include "common/input_file.h"

namespace vorx {

class ArchiveReader {
public:
    // Reads the header and the directory it announces. Failure as InputFile, and as
    // read_directory when the file is shorter than that directory (without the file's name:
    // the caller says which archive it is).
    static ArchiveReader open(const std::filesystem::path& path);
    static ArchiveReader in_memory(Bytes archive);

    uint64_t size() const { return size_; }
    const std::vector<DirectoryRecord>& directory() const { return directory_; }
    // The first record with the upper-cased name, as the reader finds it; nullptr when none.
    const DirectoryRecord* find(const std::string& name) const { return find_entry(directory_, name); }
    // The entry's offset and size lie inside the file.
    bool inside(const DirectoryRecord& record) const;

    // The entry's first max_bytes bytes (all of it by default). Failure when it lies outside
    // the archive.
    Bytes read(const DirectoryRecord& record, uint64_t max_bytes = UINT64_MAX) const;
    // The whole entry in pieces of at most 1 MiB, each handed to write.
    void read_pieces(const DirectoryRecord& record, const PieceWriter& write) const;

private:
    void read_at(uint64_t offset, uint8_t* out, size_t count) const;
    void check_inside(const DirectoryRecord& record) const;

    std::shared_ptr<InputFile> file_;
    Bytes memory_;
    uint64_t size_ = 0;
    std::vector<DirectoryRecord> directory_;
};

}  // namespace vorx
