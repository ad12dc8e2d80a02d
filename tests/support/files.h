// Files as the tests write and read them: bytes, or text as the bytes of a string (UTF-8 or the
// reader's code page alike, nothing converted).
//
//   test_support::write_text(src / "articles" / "a.txt", "Zażółć\n");  // the folders made first
//   EXPECT_EQ(test_support::read_text(out / "notes.txt"), "mine");
//
// A file is written whole through the kit's own atomic write, so a reader running beside the test
// never sees half of it; reading one that is not there is an error, not an empty text.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kit/formats/kit_files.h"

namespace test_support {

namespace fs = std::filesystem;

inline kit::Bytes bytes_of(std::string_view text) { return kit::Bytes(text.begin(), text.end()); }

inline void write_bytes(const fs::path& file, const kit::Bytes& bytes) { kit::write_file_atomic(file, bytes); }
inline kit::Bytes read_bytes(const fs::path& file) { return kit::read_file(file); }

inline void write_text(const fs::path& file, std::string_view text) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    write_bytes(file, bytes_of(text));
}

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test_support
