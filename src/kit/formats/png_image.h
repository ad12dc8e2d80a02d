// PNG files for the kit's picture conversions, through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "kit/formats/kit_files.h"

namespace kit {

using Rgb = std::array<uint8_t, 3>;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;       // width * height colours, rows from the top
    bool indexed = false;          // a palette PNG: indices and palette below hold its data
    std::vector<uint8_t> indices;  // width * height palette indices
    std::vector<Rgb> palette;      // the PNG's palette (PLTE), up to 256 entries

    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Any PNG: grey, RGB, palette, with or without alpha (alpha is ignored), 1 to 16 bits.
// KitError naming the file when it cannot be read or is not a PNG.
Image read_png(const std::filesystem::path& path);
// A PNG's width and height from its header, before anything is decoded; false when the bytes
// do not begin like a PNG.
bool png_dimensions(const Bytes& bytes, int& width, int& height);
Image decode_png(const Bytes& bytes, const std::string& name);

// A palette PNG of 8-bit indices (palette of up to 256 entries), written atomically.
void write_png_indexed(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indices,
                       const std::vector<Rgb>& palette);
Bytes encode_png_indexed(int width, int height, const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette);

}  // namespace kit
