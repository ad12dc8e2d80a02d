/*
 * Gives access to single entries of an archive, held either in an open file or in memory, behind
 * one interface. Both factories parse the directory first; reads then go through check_inside
 * before read_at picks the source. Copies of a reader share the same open file.
 */
#include "common/archive_reader.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"

namespace vorx {

ArchiveReader ArchiveReader::open(const std::filesystem::path& path) {
    ArchiveReader a;
    a.file_ = std::make_shared<InputFile>(path);
    a.size_ = a.file_->size();
    // The header and at most 65,536 records of 21 bytes: never more than 1.4 MB, whatever the
    // file's size, and only as much as the file holds.
    uint64_t header = std::min<uint64_t>(a.size_, 2);
    Bytes head(static_cast<size_t>(header));
    a.read_at(0, head.data(), head.size());
    // A file under two bytes asks for nothing here, and read_directory then rejects the empty
    // buffer.
    uint64_t wanted = head.size() < 2 ? 0 : 2 + (uint64_t(get16(head.data())) + 1) * directory_record_size;
    Bytes start(size_t(std::min(a.size_, wanted)));
    a.read_at(0, start.data(), start.size());
    // The buffer may hold just the directory, so the real size goes along for the failure message.
    a.directory_ = read_directory(start, a.size_);
    return a;
}

ArchiveReader ArchiveReader::in_memory(Bytes archive) {
    ArchiveReader a;
    a.directory_ = read_directory(archive);
    a.size_ = archive.size();
    // Moved last, since the directory and the size are taken from the bytes first.
    a.memory_ = std::move(archive);
    return a;
}

bool ArchiveReader::inside(const DirectoryRecord& r) const {
    // The signs are tested before the casts, and the sum is made in 64 bits, where two 31-bit
    // values can't overflow.
    return r.offset >= 0 && r.size >= 0 && uint64_t(r.offset) + uint64_t(r.size) <= size_;
}

void ArchiveReader::check_inside(const DirectoryRecord& r) const {
    if (!inside(r))
        throw Failure("entry " + r.name + ": offset " + std::to_string(r.offset) + " and size " +
                      std::to_string(r.size) + " lie outside the archive (" + std::to_string(size_) + " bytes)");
}

// Does no range check for memory; callers run check_inside first.
void ArchiveReader::read_at(uint64_t offset, uint8_t* out, size_t count) const {
    if (file_) {
        file_->read_at(offset, out, count);
    } else if (count > 0) {
        std::memcpy(out, memory_.data() + offset, count);
    }
}

Bytes ArchiveReader::read(const DirectoryRecord& r, uint64_t max_bytes) const {
    check_inside(r);
    Bytes out(size_t(std::min<uint64_t>(uint64_t(r.size), max_bytes)));
    read_at(uint64_t(r.offset), out.data(), out.size());
    return out;
}

void ArchiveReader::read_pieces(const DirectoryRecord& r, const PieceWriter& write) const {
    check_inside(r);
    const size_t piece = size_t(1) << 20;
    Bytes buffer(std::min<size_t>(piece, size_t(r.size)));
    // An entry of 2.5 MiB arrives as 1, 1 and 0.5 MiB; an empty one never calls write.
    for (uint64_t done = 0; done < uint64_t(r.size);) {
        size_t n = size_t(std::min<uint64_t>(piece, uint64_t(r.size) - done));
        read_at(uint64_t(r.offset) + done, buffer.data(), n);
        write(buffer.data(), n);
        done += n;
    }
}

}  // namespace vorx
