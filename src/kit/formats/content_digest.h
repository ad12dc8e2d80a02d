// A file's contents in short, to tell one build's files from another's: SHA-256 (FIPS 180-4),
// written as 64 lower-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace kit {

std::string content_digest(const uint8_t* data, size_t size);
inline std::string content_digest(const vorx::Bytes& bytes) { return content_digest(bytes.data(), bytes.size()); }

}  // namespace kit
