// Packed pictures made by the tests: a small encoder of the reader's run-length codes, and a
// 320x200 test picture with a palette full of edge values.
#pragma once

#include <cstdint>
#include <vector>

namespace intro_test {

using Bytes = std::vector<uint8_t>;

constexpr size_t pixel_bytes = 64000;
constexpr size_t decoded_bytes = 64768;

// Runs of four or more (and every 0xF9 or 0xFA, which can only be given as runs) become
// 0xFA count value up to 255, 0xF9 count-low count-high value above; the rest stays literal.
inline Bytes pack(const Bytes& raw) {
    Bytes out;
    for (size_t i = 0; i < raw.size();) {
        uint8_t v = raw[i];
        size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == v && n < 65535) ++n;
        if (n >= 4 || v == 0xF9 || v == 0xFA) {
            if (n <= 255) {
                out.insert(out.end(), {0xFA, uint8_t(n), v});
            } else {
                out.insert(out.end(), {0xF9, uint8_t(n), uint8_t(n >> 8), v});
            }
        } else {
            out.insert(out.end(), n, v);
        }
        i += n;
    }
    return out;
}

// Pixels: bands of colour with long runs and noise; the bottom row shows every colour index
// once, index x at pixel x (x < 256), so each frame's colour table can be read off the picture.
// Palette: components 0, 1, 2, 31, 32, 62 and 63 and everything between, by index.
inline Bytes test_picture(uint8_t seed) {
    Bytes raw(decoded_bytes);
    uint32_t x = seed;
    for (size_t y = 0; y < 200; ++y) {
        for (size_t px = 0; px < 320; ++px) {
            uint8_t v;
            if (y == 199) {
                v = uint8_t(px);
            } else if (y % 50 < 20) {
                v = uint8_t(y / 50 * 60 + seed);  // long runs
            } else {
                x = x * 1103515245u + 12345u;
                v = uint8_t(x >> 24);  // noise, 0xF9 and 0xFA included
            }
            raw[y * 320 + px] = v;
        }
    }
    static const uint8_t edges[] = {0, 1, 2, 31, 32, 62, 63};
    for (size_t k = 0; k < 768; ++k) {
        size_t entry = k / 3;
        raw[pixel_bytes + k] = entry < 7 ? edges[(entry + k % 3) % 7] : uint8_t((entry * 7 + k % 3 * 19 + seed) % 64);
    }
    return raw;
}

}  // namespace intro_test
