// The archive reader: named entries of vorx.AVD, read piece by piece.
#pragma once

#include <cstdint>

#include "program/state.h"

namespace vorx {

struct ArchiveHandle {
    PascalString<12> archive_name;
    int32_t offset;
    int32_t size;
    int32_t position;
};

// name and base are length-prefixed strings (up to 255 characters).
int32_t open_entry(ArchiveHandle& handle, const PascalString<255>& name, const PascalString<255>& base);
int32_t entry_size(const ArchiveHandle& handle);
// destination must lie in conventional memory (the data segment or the heap).
int32_t read_entry(ArchiveHandle& handle, void* destination, int32_t count);
PascalString<255> upcase_name(const PascalString<255>& text);

// A length-prefixed string from a C string (cut to 255 characters).
PascalString<255> pascal(const char* text);

}  // namespace vorx
