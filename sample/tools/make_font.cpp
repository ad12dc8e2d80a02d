// The sample magazine's font "fnt.fnt": 256 glyphs of 16 bytes in code page 852, rows 0..11
// drawn. Converted from an 8x12 Latin-2 console font in PSF form (console-data's lat2-12,
// GPL-2), whose glyphs stand in ISO-8859-2 order: each code page 852 character takes the glyph
// of the same character there. Characters Latin-2 lacks (box drawing, shades, guillemets) are
// drawn here.
//
//   make_font /usr/share/consolefonts/lat2-12.psf.gz fnt.fnt
#include <iconv.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/cp852.h"
#include "kit/kit_files.h"

namespace {

constexpr int rows_drawn = 12;

std::vector<uint8_t> read_gz(const char* path) {
    gzFile f = gzopen(path, "rb");
    if (!f) throw kit::KitError(std::string(path) + ": cannot open");
    std::vector<uint8_t> out;
    uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool bad = n < 0;
    gzclose(f);
    if (bad) throw kit::KitError(std::string(path) + ": not readable");
    return out;
}

// The ISO-8859-2 byte of a character, when Latin-2 has one.
int latin2(char32_t c) {
    if (c < 0x80) return int(c);
    iconv_t cd = iconv_open("ISO-8859-2", "UTF-32LE");
    if (cd == iconv_t(-1)) throw kit::KitError("no ISO-8859-2 conversion on this system");
    char in[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), 0};
    char out[4];
    char* ip = in;
    char* op = out;
    size_t il = 4, ol = 4;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || ol != 3) return -1;
    return uint8_t(out[0]);
}

using Glyph = uint8_t[16];

// Box drawing: the arms of a character (up, down, left, right), 0 none, 1 single, 2 double.
struct Box {
    char32_t c;
    int up, down, left, right;
};
const Box boxes[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0}, {0x2514, 1, 0, 0, 1},
    {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0}, {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1},
    {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2}, {0x2551, 2, 2, 0, 0}, {0x2554, 0, 2, 0, 2}, {0x2557, 0, 2, 2, 0},
    {0x255A, 2, 0, 0, 2}, {0x255D, 2, 0, 2, 0}, {0x2560, 2, 2, 0, 2}, {0x2563, 2, 2, 2, 0}, {0x2566, 0, 2, 2, 2},
    {0x2569, 2, 0, 2, 2}, {0x256C, 2, 2, 2, 2},
};

void set(Glyph g, int x, int y) {
    if (x >= 0 && x < 8 && y >= 0 && y < rows_drawn) g[y] |= uint8_t(0x80 >> x);
}

void draw_box(Glyph g, const Box& b) {
    // Single lines run along column 3 and row 5; double lines along columns 2 and 5, rows 4 and 6.
    // A double line stops at the far rail of a crossing double line, so corners close.
    const bool vdouble = b.up == 2 || b.down == 2, hdouble = b.left == 2 || b.right == 2;
    auto hline = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) set(g, x, y);
    };
    auto vline = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) set(g, x, y);
    };
    if (b.left == 1) hline(5, 0, vdouble ? 2 : 3);
    if (b.right == 1) hline(5, vdouble ? 5 : 3, 7);
    if (b.up == 1) vline(3, 0, hdouble ? 4 : 5);
    if (b.down == 1) vline(3, hdouble ? 6 : 5, 11);
    if (b.left == 2) {
        hline(4, 0, b.up == 2 ? 2 : (b.down == 2 ? 5 : 3));
        hline(6, 0, b.down == 2 ? 2 : (b.up == 2 ? 5 : 3));
    }
    if (b.right == 2) {
        hline(4, b.up == 2 ? 5 : (b.down == 2 ? 2 : 3), 7);
        hline(6, b.down == 2 ? 5 : (b.up == 2 ? 2 : 3), 7);
    }
    if (b.up == 2) {
        vline(2, 0, b.left == 2 ? 4 : (b.right == 2 ? 6 : 5));
        vline(5, 0, b.right == 2 ? 4 : (b.left == 2 ? 6 : 5));
    }
    if (b.down == 2) {
        vline(2, b.left == 2 ? 6 : (b.right == 2 ? 4 : 5), 11);
        vline(5, b.right == 2 ? 6 : (b.left == 2 ? 4 : 5), 11);
    }
    if (b.left == 2 && b.right == 2 && !b.up && !b.down) {
        hline(4, 0, 7);
        hline(6, 0, 7);
    }
    if (b.up == 2 && b.down == 2 && !b.left && !b.right) {
        vline(2, 0, 11);
        vline(5, 0, 11);
    }
}

bool draw_special(Glyph g, char32_t c) {
    for (const Box& b : boxes)
        if (b.c == c) {
            draw_box(g, b);
            return true;
        }
    auto fill = [&](int y0, int y1, uint8_t even, uint8_t odd) {
        for (int y = y0; y <= y1; ++y) g[y] = (y % 2) ? odd : even;
    };
    switch (c) {
    case 0x2591: fill(0, 11, 0x88, 0x22); return true;  // light shade
    case 0x2592: fill(0, 11, 0xAA, 0x55); return true;  // medium shade
    case 0x2593: fill(0, 11, 0x77, 0xDD); return true;  // dark shade
    case 0x2588: fill(0, 11, 0xFF, 0xFF); return true;  // full block
    case 0x2584: fill(6, 11, 0xFF, 0xFF); return true;  // lower half
    case 0x2580: fill(0, 5, 0xFF, 0xFF); return true;   // upper half
    case 0x25A0: fill(3, 8, 0x7C, 0x7C); return true;   // square
    case 0x00AC: g[5] = 0x7E; g[6] = 0x06; g[7] = 0x06; return true;  // not sign
    case 0x00AB: {  // guillemets
        const uint8_t r[] = {0x12, 0x24, 0x48, 0x24, 0x12};
        std::memcpy(g + 3, r, 5);
        return true;
    }
    case 0x00BB: {
        const uint8_t r[] = {0x48, 0x24, 0x12, 0x24, 0x48};
        std::memcpy(g + 3, r, 5);
        return true;
    }
    case 0x00A0: return true;  // no-break space
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font LATIN2-8x12.psf[.gz] OUT.fnt\n");
        return 2;
    }
    try {
        std::vector<uint8_t> psf = read_gz(argv[1]);
        if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04)
            throw kit::KitError(std::string(argv[1]) + ": not a PSF1 font");
        const int height = psf[3];
        if (height < rows_drawn || psf.size() < 4 + 256 * size_t(height))
            throw kit::KitError(std::string(argv[1]) + ": glyphs of " + std::to_string(height) + " rows, 12 needed");
        kit::Bytes font(4096, 0);
        int drawn = 0;
        for (int b = 33; b < 256; ++b) {
            char32_t c = kit::cp852_to_unicode(uint8_t(b));
            Glyph g{};
            int l = b == 127 ? -1 : latin2(c);
            if (l >= 0x20) {
                for (int r = 0; r < rows_drawn; ++r) g[r] = psf[4 + size_t(l) * size_t(height) + size_t(r)];
            } else if (draw_special(g, c)) {
                ++drawn;
            } else if (b != 127) {
                std::fprintf(stderr, "make_font: no glyph for %s\n", kit::describe_character(c).c_str());
            }
            std::memcpy(font.data() + 16 * b, g, 16);
        }
        // Glyph 0 (the zero bytes after a short text) and the control codes stay empty.
        kit::write_file_atomic(argv[2], font);
        std::printf("%s: 256 glyphs in code page 852, %d drawn here\n", argv[2], drawn);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_font: %s\n", e.what());
        return 1;
    }
    return 0;
}
