// Placeholder until the archive reader lands: every entry is missing.
#include "archive/archive.h"

#include <cstring>

namespace vorx {

PascalString<255> pascal(const char* text) {
    PascalString<255> s{};
    size_t n = std::strlen(text);
    // The length is one byte, so a 300-character text keeps its first 255. Unclamped, uint8_t(300)
    // would store 44 while the copy still moved 300 bytes.
    if (n > 255) n = 255;
    s.length = uint8_t(n);
    std::memcpy(s.chars, text, n);
    return s;
}

// Fails with -3 whatever the names, and leaves the handle untouched.
int32_t open_entry(ArchiveHandle&, const PascalString<255>&, const PascalString<255>&) { return -3; }
int32_t entry_size(const ArchiveHandle& handle) { return handle.size; }
int32_t read_entry(ArchiveHandle&, void*, int32_t) { return 0; }
void report_archive_error(int8_t) {}
PascalString<255> upcase_name(const PascalString<255>& text) { return text; }

}  // namespace vorx
