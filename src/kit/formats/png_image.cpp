/*
 * Converts PNG bytes to an Image and indexed pixels back to PNG bytes, working in memory with
 * libpng. Each direction has an outer function that checks its input, owns the containers and
 * throws KitError, and a run_ function that makes the libpng calls on a plain job struct and
 * returns false on failure. The job carries everything between the two, including the text of an
 * error. A successful decode leaves its malloc'd pixel block for the caller to free; a failed one
 * frees it before returning.
 */
#include "kit/formats/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kit {

namespace {

// The bytes are borrowed and must outlive the decode; position counts those already handed to
// libpng and stays within their size.
struct ReadSource {
    const Bytes* bytes;
    size_t position;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Comparing count with what is left avoids a sum that could overflow. png_error does not
    // return, so the copy runs only when enough bytes remain.
    if (src->bytes->size() - src->position < count) png_error(png, "file cut short");
    std::memcpy(out, src->bytes->data() + src->position, count);
    src->position += count;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Given to libpng in place of null, for which it would use its own stdio flush and take the io
// pointer for a FILE.
void flush_nothing(png_structp) {}

void ignore_warning(png_structp, png_const_charp) {}

// The libpng work of a decode, kept free of C++ objects so that the error jump skips nothing.
struct DecodeJob {
    ReadSource source;
    char error[200];
    png_uint_32 width, height;
    int indexed;
    png_color palette[256];
    int palette_count;
    size_t row_bytes;
    uint8_t* data;    // malloc'd, row_bytes * height
    png_bytep* rows;  // malloc'd
};

// Jumps back to the setjmp of the run_ function at work, which then cleans up. The 200 is the
// length of the error array in both job structs and must change together with them.
[[noreturn]] void raise_job_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(error, 200, "%s", message);
    png_longjmp(png, 1);
}

bool run_decode(DecodeJob* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job->error, raise_job_error, ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass and 1 after raise_job_error jumps, so this block handles a
    // failed info struct and every later libpng error. data and rows may still be null here, which
    // free accepts because decode_png zeroes the job.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(job->data);
        std::free(job->rows);
        job->data = nullptr;
        job->rows = nullptr;
        return false;
    }
    png_set_read_fn(png, &job->source, read_from_memory);
    png_read_info(png, info);
    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    // Refused before the pixel block is allocated: at the limit, 4096 x 4096 pixels of three bytes
    // take 50,331,648 bytes.
    if (job->width > 4096 || job->height > 4096) png_error(png, "picture too large (more than 4096 pixels a side)");
    job->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (job->indexed) {
        png_colorp plte = nullptr;
        job->palette_count = 0;
        png_get_PLTE(png, info, &plte, &job->palette_count);
        if (job->palette_count > 256) job->palette_count = 256;
        for (int i = 0; i < job->palette_count; ++i) job->palette[i] = plte[i];
        // Gives each 1-, 2- or 4-bit index a byte of its own, so that decode_png finds pixel x at
        // row[x]. A 4-bit row of 640 pixels grows from 320 bytes to 640.
        png_set_packing(png);
    } else {
        // Together these bring grey, RGB and alpha pictures of any depth to three 8-bit channels,
        // the layout decode_png steps through.
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_expand(png);
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Asked for after png_read_update_info, because the transforms above change the length of a
    // row.
    job->row_bytes = png_get_rowbytes(png, info);
    job->data = static_cast<uint8_t*>(std::malloc(job->row_bytes * job->height + 1));
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (job->height + 1)));
    if (!job->data || !job->rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->data + y * job->row_bytes;
    png_read_image(png, job->rows);
    png_read_end(png, nullptr);
    // Only the row pointers are released; data passes to decode_png.
    std::free(job->rows);
    job->rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

Image decode_png(const Bytes& bytes, const std::string& name) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw KitError(name + ": not a PNG file");
    // The braces zero the job, so that an early failure in run_decode frees null pointers and not
    // stray ones.
    DecodeJob job{};
    job.source = {&bytes, 0};
    if (!run_decode(&job)) throw KitError(name + ": not a readable PNG (" + job.error + ")");
    // Takes the block over before anything below can throw, as the palette check in the loop does.
    std::unique_ptr<uint8_t, void (*)(void*)> data(job.data, std::free);
    Image image;
    image.width = int(job.width);
    image.height = int(job.height);
    image.indexed = job.indexed != 0;
    for (int i = 0; i < job.palette_count && image.indexed; ++i)
        image.palette.push_back({job.palette[i].red, job.palette[i].green, job.palette[i].blue});
    size_t n = size_t(job.width) * job.height;
    image.pixels.resize(n);
    for (png_uint_32 y = 0; y < job.height; ++y) {
        const uint8_t* row = job.data + y * job.row_bytes;
        for (png_uint_32 x = 0; x < job.width; ++x) {
            if (image.indexed) {
                uint8_t i = row[x];
                // With a palette of 16 colours, index 16 is already refused, so users of the Image
                // can look up each index without a check.
                if (i >= image.palette.size())
                    throw KitError(name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") uses palette entry " + std::to_string(i) + ", beyond the PNG's palette");
                image.indices.push_back(i);
                image.pixels[y * job.width + x] = image.palette[i];
            } else {
                const uint8_t* p = row + 3 * x;
                image.pixels[y * job.width + x] = {p[0], p[1], p[2]};
            }
        }
    }
    return image;
}

Image read_png(const std::filesystem::path& path) { return decode_png(read_file(path), path.string()); }

bool png_dimensions(const Bytes& b, int& width, int& height) {
    // The signature, then the IHDR chunk: length, "IHDR", width and height, big-endian.
    if (b.size() < 24 || png_sig_cmp(b.data(), 0, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    // Capped at 2 to the power 30 so that the int stays positive: 0xFFFFFFFF becomes 1,073,741,824
    // and not -1.
    width = int(std::min<uint32_t>(be32(16), 1u << 30));
    height = int(std::min<uint32_t>(be32(20), 1u << 30));
    return true;
}

namespace {

// The pointers are borrowed from encode_png_indexed, whose vectors must live until run_encode
// returns.
struct EncodeJob {
    Bytes* out;
    char error[200];
    int width, height;
    const png_color* palette;
    int palette_count;
    png_bytep* rows;
};

bool run_encode(EncodeJob* job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job->error, raise_job_error, ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, job->out, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(job->width), png_uint_32(job->height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job->palette, job->palette_count);
    png_write_info(png, info);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Bytes encode_png_indexed(int width, int height, const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette) {
    if (palette.empty() || palette.size() > 256) throw KitError("a PNG palette holds 1 to 256 colours");
    if (width <= 0 || height <= 0 || indices.size() != size_t(width) * size_t(height))
        throw KitError("picture size and pixel count differ");
    for (uint8_t i : indices)
        if (i >= palette.size()) throw KitError("a pixel beyond the palette");
    Bytes out;
    std::vector<png_color> plte(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) plte[i] = {palette[i][0], palette[i][1], palette[i][2]};
    // The rows point straight into indices, one byte a pixel, without a copy; libpng's type for
    // them is not const.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(indices.data() + size_t(y) * size_t(width));
    EncodeJob job{&out, {}, width, height, plte.data(), int(plte.size()), rows.data()};
    if (!run_encode(&job)) throw KitError(std::string("cannot encode PNG (") + job.error + ")");
    return out;
}

void write_png_indexed(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indices,
                       const std::vector<Rgb>& palette) {
    // The encoding is finished before the file is touched, so a refused picture leaves an existing
    // file as it was.
    write_file_atomic(path, encode_png_indexed(width, height, indices, palette));
}

}  // namespace kit
