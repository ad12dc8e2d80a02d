// Converts an 8x16 PCF font (gzip-compressed, as X11 installs them) into the C++ definition of
// the text screen's character generator: 256 glyphs of 16 rows, one byte a row, bit 7 leftmost.
//
//   make_text_font INPUT.pcf.gz OUTPUT.cpp
//
// The glyph of character code c is the one the font's encoding table gives for c (single-byte
// encodings; the font is in the DOS code page already). Codes without a glyph stay blank. Glyphs
// are placed in the 16-row cell by the font's ascent, so the baseline is the same for all.
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t pcf_accelerators = 1u << 1;
constexpr uint32_t pcf_metrics = 1u << 2;
constexpr uint32_t pcf_bitmaps = 1u << 3;
constexpr uint32_t pcf_bdf_encodings = 1u << 5;
constexpr uint32_t pcf_bdf_accelerators = 1u << 8;

constexpr uint32_t format_compressed_metrics = 0x100;
constexpr uint32_t format_mask = 0xFFFFFF00;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "make_text_font: %s\n", why.c_str());
    std::exit(1);
}

bool read_gzip(const char* path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[8192];
    for (;;) {
        int n = gzread(f, buffer, sizeof buffer);
        if (n < 0) {
            gzclose(f);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return gzclose(f) == Z_OK;
}

// A reader over one table; integers follow the byte order the table's format word gives.
struct Reader {
    const std::vector<uint8_t>& data;
    size_t pos;
    size_t end;
    bool big_endian = false;

    uint8_t u8() {
        if (pos + 1 > end) fail("table ends early");
        return data[pos++];
    }
    uint32_t u32le() {
        if (pos + 4 > end) fail("table ends early");
        uint32_t v = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    uint16_t u16() {
        if (pos + 2 > end) fail("table ends early");
        uint16_t v = big_endian ? uint16_t(data[pos] << 8 | data[pos + 1])
                                : uint16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        if (pos + 4 > end) fail("table ends early");
        uint32_t v = big_endian ? (uint32_t(data[pos]) << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3])
                                : (data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | uint32_t(data[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    // Starts the table: its first word (always least significant byte first) is the format.
    uint32_t format() {
        uint32_t f = u32le();
        big_endian = (f & 4) != 0;
        return f;
    }
};

struct Table {
    uint32_t type, format, size, offset;
};

struct Metrics {
    int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_text_font INPUT.pcf.gz OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_gzip(argv[1], data)) fail(std::string("cannot read ") + argv[1]);
    if (data.size() < 8 || std::memcmp(data.data(), "\1fcp", 4) != 0) fail("not a PCF font");

    Reader header{data, 4, data.size()};
    uint32_t count = header.u32le();
    std::vector<Table> tables;
    for (uint32_t i = 0; i < count; ++i) {
        Table t{};
        t.type = header.u32le();
        t.format = header.u32le();
        t.size = header.u32le();
        t.offset = header.u32le();
        if (t.offset > data.size()) fail("table outside the file");
        // The last table's size may count padding that the file does not hold.
        t.size = uint32_t(std::min<size_t>(t.size, data.size() - t.offset));
        tables.push_back(t);
    }
    auto find = [&](uint32_t type) -> const Table* {
        for (const Table& t : tables)
            if (t.type == type) return &t;
        return nullptr;
    };
    auto open = [&](const Table& t) { return Reader{data, t.offset, size_t(t.offset) + t.size}; };

    // Font ascent from the accelerators: the baseline of every glyph in the cell.
    int font_ascent = -1;
    const Table* accel = find(pcf_bdf_accelerators);
    if (!accel) accel = find(pcf_accelerators);
    if (accel) {
        Reader r = open(*accel);
        r.format();
        for (int i = 0; i < 8; ++i) r.u8();  // flags and padding
        font_ascent = int(int32_t(r.u32()));
        (void)r.u32();  // font descent
    }

    const Table* mt = find(pcf_metrics);
    const Table* bt = find(pcf_bitmaps);
    const Table* et = find(pcf_bdf_encodings);
    if (!mt || !bt || !et) fail("metrics, bitmaps or encodings missing");

    std::vector<Metrics> metrics;
    {
        Reader r = open(*mt);
        uint32_t f = r.format();
        if ((f & format_mask) == format_compressed_metrics) {
            uint16_t n = r.u16();
            for (uint16_t i = 0; i < n; ++i) {
                Metrics m;
                m.left = r.u8() - 0x80;
                m.right = r.u8() - 0x80;
                m.width = r.u8() - 0x80;
                m.ascent = r.u8() - 0x80;
                m.descent = r.u8() - 0x80;
                metrics.push_back(m);
            }
        } else {
            uint32_t n = r.u32();
            for (uint32_t i = 0; i < n; ++i) {
                Metrics m;
                m.left = int16_t(r.u16());
                m.right = int16_t(r.u16());
                m.width = int16_t(r.u16());
                m.ascent = int16_t(r.u16());
                m.descent = int16_t(r.u16());
                (void)r.u16();  // attributes
                metrics.push_back(m);
            }
        }
    }
    if (font_ascent < 0) {
        font_ascent = 0;
        for (const Metrics& m : metrics) font_ascent = std::max(font_ascent, m.ascent);
    }

    // Bitmaps: rows padded to 1, 2, 4 or 8 bytes; bit and byte order from the format.
    std::vector<uint32_t> offsets;
    size_t bitmap_base = 0;
    uint32_t bitmap_format = 0;
    size_t bitmap_end = 0;
    {
        Reader r = open(*bt);
        bitmap_format = r.format();
        uint32_t n = r.u32();
        for (uint32_t i = 0; i < n; ++i) offsets.push_back(r.u32());
        uint32_t sizes[4];
        for (uint32_t& s : sizes) s = r.u32();
        bitmap_base = r.pos;
        bitmap_end = r.end;
    }
    const int row_pad = 1 << (bitmap_format & 3);
    const bool msb_bit_first = (bitmap_format & 8) != 0;
    const bool msb_byte_first = (bitmap_format & 4) != 0;
    const int scan_unit = 1 << ((bitmap_format >> 4) & 3);

    // Encodings: code -> glyph index.
    std::vector<int> glyph_of_code(256, -1);
    {
        Reader r = open(*et);
        r.format();
        int min2 = r.u16(), max2 = r.u16(), min1 = r.u16(), max1 = r.u16();
        (void)r.u16();  // default character
        for (int b1 = min1; b1 <= max1; ++b1) {
            for (int b2 = min2; b2 <= max2; ++b2) {
                uint16_t g = r.u16();
                int code = b1 << 8 | b2;
                if (g != 0xFFFF && code < 256) glyph_of_code[code] = g;
            }
        }
    }

    uint8_t font[256][16] = {};
    for (int code = 0; code < 256; ++code) {
        int g = glyph_of_code[code];
        if (g < 0 || size_t(g) >= metrics.size() || size_t(g) >= offsets.size()) continue;
        const Metrics& m = metrics[g];
        int width = m.right - m.left;
        int height = m.ascent + m.descent;
        int bytes_per_row = ((width + 7) / 8 + row_pad - 1) / row_pad * row_pad;
        size_t start = bitmap_base + offsets[g];
        for (int y = 0; y < height; ++y) {
            int cell_row = font_ascent - m.ascent + y;
            if (cell_row < 0 || cell_row >= 16) continue;
            for (int x = 0; x < width; ++x) {
                int cell_col = m.left + x;
                if (cell_col < 0 || cell_col >= 8) continue;
                size_t byte = size_t(y) * bytes_per_row + x / 8;
                // Bytes are swapped within each scan unit when byte order differs from bit order.
                if (msb_byte_first != msb_bit_first && scan_unit > 1) {
                    size_t unit = byte / scan_unit * scan_unit;
                    byte = unit + (scan_unit - 1 - (byte - unit));
                }
                size_t at = start + byte;
                if (at >= bitmap_end) fail("glyph outside the bitmap table");
                int bit = msb_bit_first ? 7 - x % 8 : x % 8;
                if (data[at] >> bit & 1) font[code][cell_row] |= uint8_t(0x80 >> cell_col);
            }
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) fail(std::string("cannot write ") + argv[2]);
    std::fprintf(out, "// Generated by make_text_font from %s. Do not edit.\n", argv[1]);
    std::fprintf(out, "#include \"machine/text_font.h\"\n\nnamespace machine {\n\n");
    std::fprintf(out, "const unsigned char text_font_8x16[256][16] = {\n");
    for (int code = 0; code < 256; ++code) {
        std::fprintf(out, "    {");
        for (int row = 0; row < 16; ++row) std::fprintf(out, "0x%02X%s", font[code][row], row < 15 ? ", " : "");
        std::fprintf(out, "},  // %02Xh\n", code);
    }
    std::fprintf(out, "};\n\n}  // namespace machine\n");
    if (std::fclose(out) != 0) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
