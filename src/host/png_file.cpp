#include "host/png_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    ~PngWriter() {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

void on_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    std::longjmp(png_jmpbuf(png), 1);
}
void on_warning(png_structp, png_const_charp) {}

// What goes into the file, settled before libpng runs (its errors return through setjmp).
struct Encoding {
    int width, height;
    bool indexed;
    const uint8_t* pixels;  // a byte an index, or three of RGB
    const std::vector<png_color>* palette;
};

bool encode(PngWriter& w, const Encoding& e, std::string& message) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
    if (w.png) w.info = png_create_info_struct(w.png);
    if (!w.png || !w.info) {
        message = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, png_uint_32(e.width), png_uint_32(e.height), 8,
                 e.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (e.indexed) png_set_PLTE(w.png, w.info, e.palette->data(), int(e.palette->size()));
    png_set_filter(w.png, 0, PNG_FILTER_NONE);
    png_set_compression_level(w.png, 1);
    png_write_info(w.png, w.info);
    const size_t row_bytes = size_t(e.width) * (e.indexed ? 1 : 3);
    for (int y = 0; y < e.height; ++y) png_write_row(w.png, e.pixels + size_t(y) * row_bytes);
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

// Shots and recorded frames: 8-bit indexed PNGs of the colours shown (16 or 256, or the colours
// of a picture whose palette changed while it was drawn), with no row filter and zlib's fastest
// level, since recording writes a file every frame. A picture showing more than 256 colours
// (possible only when its colours changed as it was drawn) is written as 8-bit RGB. Either way
// the file decodes to the colours the picture shows.
bool write_png(const std::string& path, const machine::Picture& picture, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height) || picture.palettes.empty()) {
        error = "no picture to write";
        return false;
    }
    std::vector<uint8_t> palette, remapped, rgb;
    const bool indexed = one_palette(picture, palette, remapped);
    if (!indexed) machine::picture_rgb(picture, rgb);
    std::vector<png_color> entries;
    for (size_t i = 0; i + 2 < palette.size(); i += 3) entries.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    const Encoding encoding{picture.width, picture.height, indexed,
                            !indexed ? rgb.data() : remapped.empty() ? picture.pixels.data() : remapped.data(), &entries};

    PngWriter w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string message;
    const bool encoded = encode(w, encoding, message);
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!encoded || !closed) {
        error = path + ": " + (encoded ? std::string(std::strerror(errno)) : message);
        return false;
    }
    return true;
}

}  // namespace host
