// The sample magazine's pictures, drawn here: the 16-colour palette (palette.txt), the logo
// strip, the page background, the bottom panel, six section pictures and two 256-colour title
// pictures, as PNGs for the kit to convert. Lettering uses the magazine's own font.
//
//   make_pictures fnt.fnt OUTDIR
//
// Colours of the 16-colour screen (the reader fixes 0 and 1): 1 text, 5 selection bar, 4..7
// page markers (4 is also the empty marker), 15 mouse pointer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cp852.h"
#include "kit/formats/pictures.h"
#include "kit/formats/png_image.h"

namespace {

namespace fs = std::filesystem;
using kit::Rgb;

// 6-bit colours.
const kit::Palette16 palette = {{
    {0, 0, 4},     // 0  shown as 3
    {48, 48, 55},  // 1  text
    {5, 7, 15},    // 2  page
    {0, 0, 4},     // 3  deep shadow
    {14, 5, 4},    // 4  marker trough
    {34, 12, 7},   // 5  selection bar
    {50, 26, 8},   // 6  marker
    {63, 47, 16},  // 7  marker, brightest
    {9, 11, 23},   // 8  navy
    {14, 18, 34},  // 9  blue
    {22, 30, 48},  // 10 light blue
    {38, 46, 60},  // 11 pale blue
    {4, 15, 18},   // 12 dark teal
    {10, 32, 34},  // 13 teal
    {60, 56, 44},  // 14 cream
    {63, 63, 63},  // 15 white
}};

kit::Bytes font;

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int w_, int h_, uint8_t fill = 0) : w(w_), h(h_), px(size_t(w_) * size_t(h_), fill) {}
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    uint8_t get(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    void rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
};

// Ordered dither: colour b where the fraction t (0..1) exceeds the threshold, else a.
const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
uint8_t dither(int x, int y, double t, uint8_t a, uint8_t b) { return t * 16.0 > bayer[y & 3][x & 3] + 0.5 ? b : a; }
// Along a ramp of colours, t from 0 to 1.
uint8_t ramp(int x, int y, double t, const std::vector<uint8_t>& colours) {
    t = std::clamp(t, 0.0, 1.0) * double(colours.size() - 1);
    size_t i = std::min(size_t(t), colours.size() - 2);
    return dither(x, y, t - double(i), colours[i], colours[i + 1]);
}

std::string cp852(const std::string& utf8) {
    std::string out;
    for (char32_t c : kit::decode_utf8(utf8)) out += char(kit::unicode_to_cp852(c).value_or('?'));
    return out;
}

int text_width(const std::string& utf8, int scale) { return int(cp852(utf8).size()) * 8 * scale; }

// Text in the font, `scale` pixels per font pixel; `shadow` (if not negative) one scaled pixel
// down and right.
template <class Plot>
void text(const std::string& utf8, int x, int y, int scale, Plot plot) {
    for (unsigned char ch : cp852(utf8)) {
        for (int r = 0; r < 12; ++r)
            for (int b = 0; b < 8; ++b)
                if (font[16 * ch + size_t(r)] & (0x80 >> b))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) plot(x + b * scale + dx, y + r * scale + dy, r);
        x += 8 * scale;
    }
}
void text16(Canvas& c, const std::string& s, int x, int y, int scale, uint8_t colour, int shadow = -1) {
    if (shadow >= 0) text(s, x + scale, y + scale, scale, [&](int px, int py, int) { c.set(px, py, uint8_t(shadow)); });
    text(s, x, y, scale, [&](int px, int py, int) { c.set(px, py, colour); });
}

void save16(const fs::path& file, const Canvas& c) {
    std::vector<Rgb> pal;
    kit::Palette16 shown = kit::shown_palette(palette);
    for (const Rgb& v : shown) pal.push_back(kit::to8(v));
    kit::write_png_indexed(file, c.w, c.h, c.px, pal);
}

Canvas logo() {
    Canvas c(640, 27);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 640; ++x)
            c.set(x, y, ramp(x, y, 0.15 + 0.7 * (1.0 - y / 26.0) * (0.6 + 0.4 * std::sin(x / 90.0)), {3, 8, 9, 10}));
    c.rect(0, 25, 639, 25, 6);
    c.rect(0, 26, 639, 26, 4);
    // "VORX" in letters of 2 x 2 font pixels, with a warm ramp from top to bottom.
    int x0 = 14;
    text("VORX", x0 + 2, 2, 2, [&](int x, int y, int) { c.set(x, y, 3); });
    text("VORX", x0, 0, 2, [&](int x, int y, int r) { c.set(x, y, r < 4 ? 7 : r < 8 ? 6 : 5); });
    text16(c, "magazyn dyskowy", 100, 1, 1, 14, 3);
    text16(c, "numer próbny  *  grudzień 2026", 100, 12, 1, 11, 3);
    const std::string right = "czytaj: strzałki, Enter, Esc";
    text16(c, right, 630 - text_width(right, 1), 7, 1, 11, 3);
    return c;
}

// 320 x 219: the text lies on rows 9..212, columns 8..311.
Canvas page() {
    Canvas c(320, 219);
    for (int y = 0; y < 219; ++y)
        for (int x = 0; x < 320; ++x) {
            // A faint woven texture on a dark ground, a little lighter towards the top.
            double weave = 0.5 + 0.5 * std::sin((x + y) * 0.35) * std::sin((x - y) * 0.35);
            double t = 0.10 + 0.25 * (1.0 - y / 218.0) + 0.08 * weave;
            c.set(x, y, dither(x, y, t, 2, 8));
        }
    // Frame: a double rule with corner marks.
    for (int x = 1; x < 319; ++x) {
        c.set(x, 1, 9), c.set(x, 217, 9);
        c.set(x, 3, 8), c.set(x, 215, 8);
    }
    for (int y = 1; y < 218; ++y) {
        c.set(1, y, 9), c.set(318, y, 9);
        c.set(3, y, 8), c.set(316, y, 8);
    }
    for (int k = 0; k < 4; ++k) {
        int cx = k % 2 ? 318 : 1, cy = k / 2 ? 217 : 1;
        for (int d = -2; d <= 2; ++d) c.set(cx + d, cy, 13), c.set(cx, cy + d, 13);
    }
    return c;
}

// 640 x 100. Page markers: blocks of 4 x 8 pixels from column 48, rows 15..22 (page count) and
// 26..33 (position), up to 43 blocks (columns 48..219), drawn in colours 4..7 over colour 4.
Canvas panel() {
    Canvas c(640, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x) {
            double wave = 0.5 + 0.5 * std::sin(x / 40.0 + std::sin(y / 13.0) * 1.5);
            c.set(x, y, ramp(x, y, 0.18 + 0.35 * (y / 99.0) * wave, {3, 8, 9, 12}));
        }
    c.rect(0, 0, 639, 0, 10);
    c.rect(0, 1, 639, 1, 9);
    // The marker groove.
    c.rect(42, 12, 225, 36, 3);
    c.rect(44, 13, 223, 35, 3);
    c.rect(48, 15, 219, 22, 4);
    c.rect(48, 26, 219, 33, 4);
    c.rect(42, 36, 225, 36, 9);
    c.rect(225, 12, 225, 36, 9);
    text16(c, "strony", 236, 11, 1, 11, 3);
    text16(c, "miejsce", 236, 24, 1, 11, 3);
    // Keys and the mouse, in a box on the right.
    c.rect(318, 8, 630, 44, 3);
    c.rect(319, 9, 629, 43, 8);
    text16(c, "strzałki wybór, Enter czyta, Esc wraca", 326, 13, 1, 14);
    text16(c, "mysz: tytuł, krawędź ekranu, prawy", 326, 28, 1, 11);
    // A strip of little stars.
    for (int k = 0; k < 40; ++k) {
        int x = (k * 157) % 640, y = 52 + (k * 37) % 44;
        uint8_t col = k % 3 ? 11 : 15;
        c.set(x, y, col), c.set(x - 1, y, 10), c.set(x + 1, y, 10), c.set(x, y - 1, 10), c.set(x, y + 1, 10);
    }
    text16(c, "VORX", 24, 60, 3, 13, 3);
    text16(c, "magazyn dyskowy zrobiony zestawem vorxkit", 140, 78, 1, 10, 3);
    return c;
}

// Six banners of 320 x 50; the contents lines 0..3 of a page run over rows 9..49.
Canvas sections() {
    struct Section {
        const char* title;
        std::vector<uint8_t> colours;
        uint8_t letters;
    };
    // In the order of dzial.raw: pictures 1..6 belong to contents pages 0, 1, 3, 5, 4, 6.
    const Section s[6] = {
        {"Na początek", {3, 8, 9, 10}, 14}, {"Zestaw", {3, 12, 13, 10}, 14}, {"Opowieści", {3, 4, 5, 6}, 14},
        {"Archiwum", {3, 8, 12, 13}, 11},   {"Muzyka", {3, 4, 8, 9}, 7},     {"Na koniec", {3, 8, 4, 5}, 14},
    };
    Canvas c(320, 300);
    for (int k = 0; k < 6; ++k) {
        int top = 50 * k;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 320; ++x) {
                double t = 0.95 - y / 60.0 + 0.25 * std::sin(x / 23.0 + k) * std::cos(y / 11.0 - k);
                c.set(x, top + y, ramp(x, y, t, s[k].colours));
            }
        // Rows 33..49 calm, for the text over them.
        for (int y = 33; y < 50; ++y)
            for (int x = 0; x < 320; ++x) c.set(x, top + y, dither(x, y, (49 - y) / 40.0, 2, 8));
        c.rect(0, top + 32, 319, top + 32, 6);
        int w = text_width(s[k].title, 2);
        int x = 312 - w;
        text(s[k].title, x + 2, top + 2, 2, [&](int px, int py, int) {
            if (py < top + 32) c.set(px, py, 3);
        });
        text(s[k].title, x, top + 0, 2, [&](int px, int py, int) {
            if (py < top + 32) c.set(px, py, s[k].letters);
        });
        // A small emblem on the left.
        for (int r = 0; r < 12; ++r)
            for (int a = 0; a < 360; a += 3) {
                double rad = a * M_PI / 180.0;
                c.set(int(22 + r * std::cos(rad)), top + int(15 + r * std::sin(rad)), r % 4 == 3 ? 7 : (r < 4 ? 6 : 5));
            }
    }
    return c;
}

struct Title {
    std::vector<uint8_t> px = std::vector<uint8_t>(64000);
    std::vector<Rgb> pal = std::vector<Rgb>(256, Rgb{0, 0, 0});
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < 320 && y < 200) px[size_t(y) * 320 + size_t(x)] = c;
    }
    void save(const fs::path& f) const {
        std::vector<Rgb> p8;
        for (const Rgb& c : pal) p8.push_back(kit::to8(c));
        kit::write_png_indexed(f, 320, 200, px, p8);
    }
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    Rgb c;
    for (size_t k = 0; k < 3; ++k) c[k] = uint8_t(std::lround(a[k] + (b[k] - a[k]) * t));
    return c;
}

// A sunset over the sea, with the magazine's name.
Title first_title() {
    Title t;
    // 0..99 sky (violet to orange), 100..139 sea, 140..191 sun, 192..199 lettering, 200..255 hills.
    for (int i = 0; i < 100; ++i)
        t.pal[size_t(i)] =
            i < 50 ? mix({6, 2, 16}, {40, 10, 30}, i / 49.0) : mix({40, 10, 30}, {63, 40, 10}, (i - 50) / 49.0);
    for (int i = 0; i < 40; ++i) t.pal[size_t(100 + i)] = mix({2, 4, 14}, {24, 12, 24}, i / 39.0);
    for (int i = 0; i < 52; ++i) t.pal[size_t(140 + i)] = mix({63, 30, 6}, {63, 60, 30}, i / 51.0);
    t.pal[192] = {63, 63, 63};
    t.pal[193] = {4, 0, 8};
    t.pal[194] = {63, 52, 20};
    t.pal[195] = {50, 20, 40};
    for (int i = 0; i < 56; ++i) t.pal[size_t(200 + i)] = mix({2, 0, 6}, {12, 4, 18}, i / 55.0);
    const int horizon = 130;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t c;
            if (y < horizon) {
                c = uint8_t(std::clamp(int(y * 99 / horizon), 0, 99));
            } else {
                double ripple = std::sin(x / 7.0 + y * 0.9) * 0.5 + 0.5;
                c = uint8_t(100 + std::clamp(int((1.0 - (y - horizon) / 70.0) * 30 + ripple * 9), 0, 39));
            }
            t.set(x, y, c);
        }
    // The sun, striped near its bottom, and its reflection.
    const int sx = 160, sy = 118, r = 46;
    for (int y = sy - r; y < horizon; ++y)
        for (int x = sx - r; x <= sx + r; ++x) {
            int dx = x - sx, dy = y - sy;
            if (dx * dx + dy * dy > r * r) continue;
            if (y > sy - 8 && ((y - (sy - 8)) % 7) < (y - (sy - 8)) / 8 + 1) continue;
            t.set(x, y, uint8_t(191 - std::clamp((y - (sy - r)) * 51 / (horizon - (sy - r)), 0, 51)));
        }
    for (int y = horizon + 2; y < 200; y += 3)
        for (int x = sx - r + (y - horizon) / 2; x <= sx + r - (y - horizon) / 2; ++x)
            if (std::sin(x * 0.7 + y) > -0.2) t.set(x, y, uint8_t(150 + (y * 7) % 30));
    // Hills.
    for (int x = 0; x < 320; ++x) {
        int hgt = int(18 + 10 * std::sin(x / 31.0) + 6 * std::sin(x / 11.0 + 1));
        for (int y = horizon - hgt; y < horizon; ++y)
            if (x < 110 || x > 210) t.set(x, y, uint8_t(200 + std::clamp((y - (horizon - hgt)) * 2, 0, 55)));
    }
    // The name, large, outlined.
    const std::string name = "VORX";
    int w = text_width(name, 6), x0 = (320 - w) / 2, y0 = 8;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) text(name, x0 + dx, y0 + dy, 6, [&](int x, int y, int) { t.set(x, y, 193); });
    text(name, x0, y0, 6, [&](int x, int y, int rr) { t.set(x, y, rr < 6 ? 192 : 194); });
    const std::string sub = "magazyn dyskowy";
    int ws = text_width(sub, 2);
    text(sub, (320 - ws) / 2 + 1, 179, 2, [&](int x, int y, int) { t.set(x, y, 193); });
    text(sub, (320 - ws) / 2, 178, 2, [&](int x, int y, int) { t.set(x, y, 192); });
    return t;
}

// Interference rings in cycling colours, and the name.
Title second_title() {
    Title t;
    for (int i = 0; i < 240; ++i) {
        double a = i / 240.0 * 2 * M_PI;
        t.pal[size_t(i)] = {uint8_t(20 + 18 * std::sin(a)), uint8_t(14 + 12 * std::sin(a + 2.1)),
                            uint8_t(34 + 26 * std::sin(a + 4.2))};
    }
    t.pal[250] = {63, 63, 63};
    t.pal[251] = {0, 0, 6};
    t.pal[252] = {63, 50, 16};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            double d1 = std::hypot(x - 100, y - 70), d2 = std::hypot(x - 230, y - 140);
            double v = std::sin(d1 / 9.0) + std::sin(d2 / 13.0) + std::sin((x + y) / 37.0);
            t.set(x, y, uint8_t(int((v + 3) / 6 * 239) % 240));
        }
    auto centred = [&](const std::string& s, int y, int scale, uint8_t colour) {
        int w = text_width(s, scale), x0 = (320 - w) / 2;
        for (int dy = -1; dy <= 2; ++dy)
            for (int dx = -1; dx <= 2; ++dx)
                text(s, x0 + dx, y + dy, scale, [&](int x, int yy, int) { t.set(x, yy, 251); });
        text(s, x0, y, scale, [&](int x, int yy, int) { t.set(x, yy, colour); });
    };
    centred("numer próbny", 52, 3, 250);
    centred("sample issue", 100, 2, 252);
    centred("grudzień 2026", 150, 2, 250);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures FONT.fnt OUTDIR\n");
        return 2;
    }
    try {
        font = kit::read_file(argv[1]);
        if (font.size() != 4096) throw kit::KitError(std::string(argv[1]) + ": not a 4096-byte font");
        fs::path out = argv[2];
        fs::create_directories(out);
        std::string list = "; the sample magazine's 16 colours, R G B from 0 to 63\n";
        for (const Rgb& c : palette)
            list += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
        kit::write_file_atomic(out / "palette.txt", kit::Bytes(list.begin(), list.end()));
        save16(out / "logo.png", logo());
        save16(out / "page.png", page());
        save16(out / "panel.png", panel());
        save16(out / "sections.png", sections());
        first_title().save(out / "title1.png");
        second_title().save(out / "title2.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
