// Shared helpers of the kit's subcommands: the error type, whole-file reads, and writes that
// never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit {

// A failure the user can act on; what() is the whole message, without the program's name.
struct KitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// The whole file; KitError naming the file when it cannot be read.
Bytes read_file(const std::filesystem::path& path);

// Writes bytes to path atomically: into a temporary file in the same directory, flushed, then
// renamed over path. On any failure the temporary file is removed, path is left as it was, and
// KitError names what went wrong.
void write_file_atomic(const std::filesystem::path& path, const Bytes& bytes);

// Little-endian integers.
inline void put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// text in single quotes, bytes outside printable ASCII written as \xNN: for messages.
std::string printable(const std::string& text);

// A decimal or 0x-prefixed hexadecimal number in 0..max; KitError naming what otherwise.
unsigned long parse_number(const std::string& text, unsigned long max, const std::string& what);

}  // namespace kit
