// Converts console fonts in PSF form (gzip-compressed, as console-data installs them) into the
// C++ definition of the video BIOS's graphics-mode character sets in code page 852: 256 glyphs
// of 8 rows (mode 13h) and of 14 rows (mode 10h), one byte a row, bit 7 the leftmost dot.
//
//   make_bios_fonts LATIN2-8x8 LATIN2-8x14 CP850-8x8 CP850-8x14 OUTPUT.cpp
//
// Each code page 852 character takes the glyph of the same character in a font of the same
// height:
// - letters, digits, punctuation and accents from the Latin-2 font, whose glyphs stand in
//   ISO-8859-2 order (every character the two code pages share, ASCII included);
// - box drawing, shades, blocks, the square, guillemets and the not sign, which ISO-8859-2
//   lacks, from the code page 850 font: code page 850 holds each of them at the same byte as
//   code page 852 (the table below says which character that is, and the converter checks it);
// - the graphic symbols of bytes 01h..1Fh and 7Fh, the same in every DOS code page, from the
//   code page 850 font as well. Byte 0 is blank, as in the BIOS's own sets.
// A character found in neither font stops the conversion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cp852.h"
#include "kit/formats/bitmap_font.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "make_bios_fonts: %s\n", why.c_str());
    std::exit(1);
}

// ISO-8859-2, bytes A0h..FFh (below them it is ASCII).
constexpr char16_t latin2_upper[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The ISO-8859-2 byte of a character, or -1.
int latin2_byte(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return int(c);
    for (int i = 0; i < 96; ++i)
        if (latin2_upper[i] == c) return 0xA0 + i;
    return -1;
}

// Characters of code page 850 at bytes where code page 852 has the same one and ISO-8859-2 has
// none.
struct Cp850Character {
    uint8_t byte;
    char16_t c;
};
constexpr Cp850Character cp850_shared[] = {
    {0xAA, 0x00AC}, {0xAE, 0x00AB}, {0xAF, 0x00BB}, {0xB0, 0x2591}, {0xB1, 0x2592}, {0xB2, 0x2593}, {0xB3, 0x2502},
    {0xB4, 0x2524}, {0xB9, 0x2563}, {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D}, {0xBF, 0x2510}, {0xC0, 0x2514},
    {0xC1, 0x2534}, {0xC2, 0x252C}, {0xC3, 0x251C}, {0xC4, 0x2500}, {0xC5, 0x253C}, {0xC8, 0x255A}, {0xC9, 0x2554},
    {0xCA, 0x2569}, {0xCB, 0x2566}, {0xCC, 0x2560}, {0xCD, 0x2550}, {0xCE, 0x256C}, {0xD9, 0x2518}, {0xDA, 0x250C},
    {0xDB, 0x2588}, {0xDC, 0x2584}, {0xDF, 0x2580}, {0xFE, 0x25A0},
};

bool in_cp850_at(uint8_t byte, char32_t c) {
    for (const Cp850Character& e : cp850_shared)
        if (e.byte == byte) return e.c == c;
    return false;
}

// The first 256 glyphs of a PSF (version 1) font of the given height.
struct Psf {
    int height = 0;
    std::vector<uint8_t> glyphs;  // 256 x height
    const uint8_t* glyph(int b) const { return glyphs.data() + size_t(b) * size_t(height); }
};

// Read with the kit's bitmap font reader.
Psf read_psf(const char* path, int height) {
    kit::BitmapFont font;
    try {
        font = kit::read_bitmap_font(kit::read_file(path, kit::max_font_file_bytes), path);
    } catch (const std::exception& e) {
        fail(e.what());
    }
    if (font.format.rfind("PSF", 0) != 0) fail(std::string(path) + ": not a PSF font");
    if (font.height != height)
        fail(std::string(path) + ": glyphs of " + std::to_string(font.height) + " rows, " + std::to_string(height) +
             " needed");
    if (font.glyphs.size() < 256) fail(std::string(path) + ": fewer than 256 glyphs");
    Psf psf;
    psf.height = height;
    for (size_t g = 0; g < 256; ++g)
        psf.glyphs.insert(psf.glyphs.end(), font.glyphs[g].rows.begin(), font.glyphs[g].rows.end());
    return psf;
}

// The 256 glyphs of one height in code page 852.
std::vector<uint8_t> convert(const Psf& latin2, const Psf& cp850) {
    const int h = latin2.height;
    std::vector<uint8_t> out(256 * size_t(h), 0);
    for (int b = 1; b < 256; ++b) {
        const uint8_t* from = nullptr;
        const char32_t c = kit::cp852_to_unicode(uint8_t(b));
        if (b < 0x20 || b == 0x7F) {
            from = cp850.glyph(b);
        } else if (int l = latin2_byte(c); l >= 0) {
            from = latin2.glyph(l);
        } else if (in_cp850_at(uint8_t(b), c)) {
            from = cp850.glyph(b);
        } else {
            fail("no glyph for byte " + std::to_string(b) + " (" + kit::describe_character(c) + ")");
        }
        std::memcpy(out.data() + size_t(b) * size_t(h), from, size_t(h));
    }
    return out;
}

void write_table(std::FILE* out, const char* name, const std::vector<uint8_t>& glyphs, int h) {
    std::fprintf(out, "const unsigned char %s[256][%d] = {\n", name, h);
    for (int b = 0; b < 256; ++b) {
        std::fprintf(out, "    {");
        for (int r = 0; r < h; ++r) std::fprintf(out, "0x%02X%s", glyphs[size_t(b * h + r)], r < h - 1 ? ", " : "");
        std::fprintf(out, "},  // %02Xh\n", b);
    }
    std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_bios_fonts LATIN2-8x8 LATIN2-8x14 CP850-8x8 CP850-8x14 OUTPUT.cpp\n");
        return 2;
    }
    const std::vector<uint8_t> set8 = convert(read_psf(argv[1], 8), read_psf(argv[3], 8));
    const std::vector<uint8_t> set14 = convert(read_psf(argv[2], 14), read_psf(argv[4], 14));

    std::FILE* out = std::fopen(argv[5], "w");
    if (!out) fail(std::string("cannot write ") + argv[5]);
    std::fprintf(out, "// Generated by make_bios_fonts from %s, %s, %s and %s. Do not edit.\n", argv[1], argv[2],
                 argv[3], argv[4]);
    std::fprintf(out, "#include \"machine/bios/bios_fonts.h\"\n\nnamespace machine {\n\n");
    write_table(out, "bios_font_8x8", set8, 8);
    write_table(out, "bios_font_8x14", set14, 14);
    std::fprintf(out, "}  // namespace machine\n");
    if (std::fclose(out) != 0) fail(std::string("cannot write ") + argv[5]);
    return 0;
}
