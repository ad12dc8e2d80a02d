// A file's bytes, the little-endian integers in them, and a receiver of bytes piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorx {

using Bytes = std::vector<uint8_t>;

// Takes bytes piece by piece (an entry read in pieces, a file written in pieces).
using PieceWriter = std::function<void(const uint8_t* data, size_t count)>;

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

}  // namespace vorx
