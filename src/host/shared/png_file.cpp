#include "host/shared/png_file.h"

#include "host/files/rewritten_file.h"

#include <libdeflate.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace host {

namespace {

// The colours a picture shows as one palette of at most 256 entries, and each pixel's index in
// it. A picture with one palette keeps its own indices and colours; one whose colours changed
// while it was drawn gets the distinct colours its rows use, in the order they appear. False
// when they are more than 256.
bool one_palette(const machine::Picture& picture, std::vector<uint8_t>& palette, std::vector<uint8_t>& remapped) {
    if (picture.palettes.size() == 1) {
        palette.assign(picture.palettes[0].rgb.begin(), picture.palettes[0].rgb.begin() + 3 * picture.colours);
        return true;
    }
    std::unordered_map<uint32_t, uint8_t> index_of;
    remapped.resize(picture.pixels.size());
    const size_t width = size_t(picture.width);
    for (size_t p = 0; p < picture.palettes.size(); ++p) {
        const machine::Picture::Palette& from = picture.palettes[p];
        const int end = p + 1 < picture.palettes.size() ? picture.palettes[p + 1].first_row : picture.height;
        std::array<int, 256> mapped;
        mapped.fill(-1);
        for (size_t i = size_t(from.first_row) * width; i < size_t(end) * width; ++i) {
            const uint8_t v = picture.pixels[i];
            if (mapped[v] < 0) {
                const uint8_t* c = &from.rgb[size_t(v) * 3];
                const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
                auto found = index_of.find(key);
                if (found == index_of.end()) {
                    if (index_of.size() == 256) return false;
                    found = index_of.emplace(key, uint8_t(index_of.size())).first;
                    palette.insert(palette.end(), c, c + 3);
                }
                mapped[v] = found->second;
            }
            remapped[i] = uint8_t(mapped[v]);
        }
    }
    return true;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor for each thread that writes pictures (a compressor is used by one thread at a
// time), kept for the thread's life: a recording writes a file every frame, and making one costs
// more than many a compression (its tables are large). Null when out of memory.
libdeflate_compressor* thread_compressor() {
    thread_local const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(1));
    return compressor.get();
}

}  // namespace

void prepare_png_compressor() { thread_compressor(); }

bool writable_picture(const machine::Picture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() == size_t(picture.width) * size_t(picture.height) && !picture.palettes.empty();
}

bool write_png(const std::string& path, const machine::Picture& picture, std::string& error) {
    if (!writable_picture(picture)) {
        error = "no picture to write";
        return false;
    }
    std::FILE* out = open_rewritten(path);
    if (!out) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return write_png_file(out, path, picture, error);
}

// Shots and recorded frames: 8-bit indexed PNGs of the colours shown (16 or 256, or the colours
// of a picture whose palette changed while it was drawn), rows unfiltered and compressed at the
// fastest level, since recording writes a file every frame (libdeflate's level 1: whole-buffer
// compression several times faster than zlib's). A picture showing more than 256 colours
// (possible only when its colours changed as it was drawn) is written as 8-bit RGB. Either way
// the file decodes to the colours the picture shows.
bool write_png_file(std::FILE* out, const std::string& path, const machine::Picture& picture, std::string& error) {
    if (!writable_picture(picture)) {
        std::fclose(out);
        error = "no picture to write";
        return false;
    }
    std::vector<uint8_t> palette, remapped, rgb;
    const bool indexed = one_palette(picture, palette, remapped);
    if (!indexed) machine::picture_rgb(picture, rgb);
    const uint8_t* pixels = !indexed ? rgb.data() : remapped.empty() ? picture.pixels.data() : remapped.data();
    const size_t row_bytes = size_t(picture.width) * (indexed ? 1 : 3);

    // The rows, each after its filter byte (0: none).
    std::vector<uint8_t> raw;
    raw.reserve(size_t(picture.height) * (row_bytes + 1));
    for (size_t y = 0; y < size_t(picture.height); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * row_bytes, pixels + (y + 1) * row_bytes);
    }
    libdeflate_compressor* const compressor = thread_compressor();
    if (!compressor) {
        std::fclose(out);
        error = path + ": out of memory";
        return false;
    }
    // The compressor's room, not zeroed first (it is larger than the raw rows).
    const size_t room = libdeflate_zlib_compress_bound(compressor, raw.size());
    const std::unique_ptr<uint8_t[]> compressed(new uint8_t[room]);
    const size_t compressed_size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), compressed.get(), room);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(picture.width));
    put32(header, uint32_t(picture.height));
    header.insert(header.end(),
                  {8, uint8_t(indexed ? 3 : 2), 0, 0, 0});  // depth, colour type, deflate, filters, no interlace
    chunk(file, "IHDR", header.data(), header.size());
    if (indexed) chunk(file, "PLTE", palette.data(), palette.size());
    chunk(file, "IDAT", compressed.get(), compressed_size);
    chunk(file, "IEND", nullptr, 0);

    const bool written =
        std::fwrite(file.data(), 1, file.size(), out) == file.size() && finish_rewritten(out, long(file.size()));
    if (std::fclose(out) != 0 || !written) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace host
