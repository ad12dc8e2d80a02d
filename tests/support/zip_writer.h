// Zip files for tests, written byte by byte (stored entries, no compression), so that a test can
// make the zips a careful writer refuses: names outside the zip, a name twice.
//
//   kit::Bytes zip = test_support::stored_zip({{"ISSUE/vorx.AVD", archive}, {"../x", {}}});
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/formats/kit_files.h"

namespace test_support {

// CRC-32 (the checksum of zip and gzip).
inline uint32_t crc32(const kit::Bytes& b) {
    uint32_t c = 0xFFFFFFFF;
    for (uint8_t byte : b) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline kit::Bytes stored_zip(const std::vector<std::pair<std::string, kit::Bytes>>& entries) {
    kit::Bytes out, directory;
    auto put = [](kit::Bytes& b, uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    for (const auto& [name, data] : entries) {
        const uint32_t offset = uint32_t(out.size()), crc = crc32(data), size = uint32_t(data.size());
        put(out, 0x04034B50, 4);
        for (uint32_t v : {20u, 0u, 0u, 0u, 0x21u}) put(out, v, 2);  // version, flags, stored, time, date
        for (uint32_t v : {crc, size, size}) put(out, v, 4);
        put(out, uint32_t(name.size()), 2);
        put(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());

        put(directory, 0x02014B50, 4);
        for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0x21u}) put(directory, v, 2);
        for (uint32_t v : {crc, size, size}) put(directory, v, 4);
        for (uint32_t v : {uint32_t(name.size()), 0u, 0u, 0u, 0u}) put(directory, v, 2);
        put(directory, 0, 4);  // external attributes
        put(directory, offset, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const uint32_t directory_at = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put(out, 0x06054B50, 4);
    for (uint32_t v : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())}) put(out, v, 2);
    put(out, uint32_t(directory.size()), 4);
    put(out, directory_at, 4);
    put(out, 0, 2);
    return out;
}

}  // namespace test_support
