// The record a build keeps in its output folder of what it wrote there (.vorxkit-built): each
// file's name, size and content digest. While the build moves its files in, the record says so
// and holds what stood under those names before, and the staging folder that keeps it: a build
// stopped in the middle (a kill, a power cut) leaves a folder whose files the record tells apart
// (check fails it), and the next build puts the earlier files back before it writes its own.
// Once every file is in place the record is only the build's files: what a later build may
// remove (a simply.mod it wrote), and nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/formats/kit_files.h"
#include "kit/magazine/check.h"

namespace kit {

inline constexpr char build_record_name[] = ".vorxkit-built";

struct RecordedFile {
    std::string name;
    uint64_t size = 0;
    std::string digest;  // content_digest
    bool operator==(const RecordedFile& o) const { return name == o.name && size == o.size && digest == o.digest; }
};

struct BuildRecord {
    std::vector<RecordedFile> files;   // the build's own
    bool moving = false;               // its files are being moved in
    std::vector<RecordedFile> before;  // moving: what stood under the names it replaces or removes
    std::string staging;               // moving: the staging folder (a name in the folder) keeping them
};

RecordedFile recorded_file(const std::string& name, const Bytes& bytes);
// The file named in folder as it stands, when it is a plain file (read whole).
std::optional<RecordedFile> standing_file(const std::filesystem::path& folder, const std::string& name);

std::string record_text(const BuildRecord& record);
// The folder's record; nothing when there is none, or it is not one a build wrote.
std::optional<BuildRecord> read_build_record(const std::filesystem::path& folder);

// Whether the record lists this file as it stands now.
bool recorded_as_it_stands(const BuildRecord& record, const std::filesystem::path& folder, const std::string& name);

// A problem when the folder holds files of two builds (one stopped while it moved its files in).
std::vector<Problem> mixed_build_problems(const std::filesystem::path& folder);

}  // namespace kit
