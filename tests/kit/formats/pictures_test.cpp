// Pictures between PNG and the reader's entries: 16-colour pictures, the palette, packed titles.
#include <gtest/gtest.h>

#include <random>

#include "kit/formats/pictures.h"
#include "support/magazine.h"

namespace {

using kit::Bytes;
using kit::Image;
using kit::PictureKind;
using kit::Rgb;

kit::Palette16 test_palette() {
    kit::Palette16 p{};
    for (int i = 0; i < 16; ++i) p[size_t(i)] = {uint8_t(i * 4), uint8_t(63 - i * 3), uint8_t((i * 17) % 64)};
    return p;  // entry 1 is not (48,48,55) and entry 0 differs from entry 3, as in many palettes
}

// A PNG file's bytes decoded again, as the kit reads what an editor saved.
Image through_png(const Image& image) {
    return kit::decode_png(kit::encode_png_indexed(image.width, image.height, image.indices, image.palette),
                           "test.png");
}

Image indexed(int w, int h, const std::vector<Rgb>& palette8, unsigned seed, int colours) {
    Image im;
    im.width = w;
    im.height = h;
    im.indexed = true;
    im.palette = palette8;
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h; ++i) im.indices.push_back(uint8_t(rng() % unsigned(colours)));
    for (uint8_t i : im.indices) im.pixels.push_back(palette8[i]);
    return im;
}

TEST(Palette, SixBitIntensitiesSurviveEightBitPictures) {
    for (int v = 0; v < 64; ++v) EXPECT_EQ(kit::to6(kit::to8(uint8_t(v))), v);
    EXPECT_EQ(kit::to8(uint8_t(63)), 255);
    EXPECT_EQ(kit::to8(uint8_t(0)), 0);
}

TEST(Palette, ShownColoursAndWarnings) {
    kit::Palette16 file = test_palette();
    kit::Palette16 shown = kit::shown_palette(file);
    EXPECT_EQ(shown[1], (Rgb{48, 48, 55}));
    EXPECT_EQ(shown[0], file[3]);
    EXPECT_EQ(kit::palette_warnings(file).size(), 2u);
    EXPECT_TRUE(kit::palette_warnings(shown).empty());
    EXPECT_EQ(kit::parse_palette_entry(kit::palette_entry(file)), file);
    Bytes bad = kit::palette_entry(file);
    bad[7] = 64;
    EXPECT_THROW(kit::parse_palette_entry(bad), kit::KitError);
}

// A PNG of a kind to its entry; the sections as six pictures of 320 x 50, cut from one.
Bytes import_picture(PictureKind kind, const Image& png, const kit::Palette16& file, kit::ColourReport& report) {
    if (kind != PictureKind::sections) return kit::picture_to_entry(kind, png, file, report);
    std::vector<Image> six;
    for (int k = 0; k < 6; ++k) {
        Image part = png;
        part.height = 50;
        part.indices.assign(png.indices.begin() + 16000 * k, png.indices.begin() + 16000 * (k + 1));
        part.pixels.assign(png.pixels.begin() + 16000 * k, png.pixels.begin() + 16000 * (k + 1));
        six.push_back(part);
    }
    return kit::sections_to_entry(six, file, report);
}

TEST(Pictures, SixteenColourRoundTrips) {
    const kit::Palette16 file = test_palette();
    std::vector<Rgb> shown8;
    for (const Rgb& c : kit::shown_palette(file)) shown8.push_back(kit::to8(c));
    for (PictureKind kind : {PictureKind::logo, PictureKind::background, PictureKind::panel, PictureKind::sections}) {
        kit::PictureGeometry g = kit::geometry(kind);
        SCOPED_TRACE(g.entry_name);
        // PNG -> entry -> PNG: the same picture, pixel for pixel and index for index.
        Image png = through_png(indexed(g.width, g.height, shown8, 7, 16));
        kit::ColourReport report;
        Bytes entry = import_picture(kind, png, file, report);
        ASSERT_EQ(entry.size(), g.entry_size);
        EXPECT_EQ(report.pixels_off, 0u);
        Image back = through_png(kit::entry_to_picture(kind, entry, file));
        EXPECT_EQ(back.indices, png.indices);
        EXPECT_EQ(back.pixels, png.pixels);
        // entry -> PNG -> entry: the same bytes, indices 0 and 3 (one colour on screen) kept apart.
        EXPECT_EQ(import_picture(kind, back, file, report), entry);
        EXPECT_EQ(report.pixels_off, 0u);
    }
}

TEST(Pictures, BackgroundIsFoldedWithItsTail) {
    std::vector<uint8_t> px(320 * 219, 0);
    auto at = [&](int x, int y) -> uint8_t& { return px[size_t(y) * 320 + size_t(x)]; };
    at(5, 2) = 1;
    at(7, 3) = 2;
    at(0, 199) = 3;
    at(9, 218) = 4;
    at(319, 200) = 5;
    Bytes e = kit::fold_background(px);
    ASSERT_EQ(e.size(), 70720u);         // 80 reads of 884 bytes exactly
    EXPECT_EQ(e[640 * 1 + 5], 1);        // even rows: left half of entry row y/2
    EXPECT_EQ(e[640 * 1 + 320 + 7], 2);  // odd rows: right half
    EXPECT_EQ(e[640 * 99 + 320], 3);
    EXPECT_EQ(e[64640 + 18 * 320 + 9], 4);  // the tail follows entry row 100
    EXPECT_EQ(e[64640 + 319], 5);
    EXPECT_EQ(kit::unfold_background(e), px);
    EXPECT_THROW(kit::unfold_background(Bytes(70719)), kit::KitError);
}

TEST(Pictures, ColoursThatDoNotFitAreMappedAndReported) {
    const kit::Palette16 file = test_palette();
    Image im;
    im.width = 640;
    im.height = 27;
    Rgb text8 = kit::to8(Rgb{48, 48, 55});
    im.pixels.assign(640 * 27, kit::to8(file[5]));
    im.pixels[0] = text8;              // the text colour: entry 1 as the reader shows it
    im.pixels[1] = kit::to8(file[1]);  // entry 1 as the file holds it: not on screen
    im.pixels[2] = Rgb{250, 0, 250};   // no such colour
    im.pixels[3] = Rgb{250, 0, 250};
    kit::ColourReport report;
    Bytes e = kit::picture_to_entry(PictureKind::logo, im, file, report);
    EXPECT_EQ(e[0], 1);
    EXPECT_NE(e[1], 1);
    EXPECT_EQ(e[4], 5);
    EXPECT_EQ(report.pixels_off, 3u);
    EXPECT_EQ(report.colours_off, 2u);
    EXPECT_NE(report.summary("logo.png").find("3 pixels in 2 colours"), std::string::npos);
    // The nearest shown colour.
    kit::Palette16 shown = kit::shown_palette(file);
    unsigned best = ~0u;
    int best_i = -1;
    for (int i = 0; i < 16; ++i) {
        Rgb c = kit::to8(shown[size_t(i)]);
        unsigned d = unsigned((c[0] - 250) * (c[0] - 250) + c[1] * c[1] + (c[2] - 250) * (c[2] - 250));
        if (d < best) best = d, best_i = i;
    }
    EXPECT_EQ(e[2], best_i);
    EXPECT_THROW(kit::picture_to_entry(PictureKind::panel, im, file, report), kit::KitError);  // 640x27 is no panel
}

TEST(Packed, CodesAsTheReaderDecodesThem) {
    struct Case {
        Bytes data;
        Bytes packed;
    };
    const Case cases[] = {
        {Bytes(300, 7), {0xF9, 0x2C, 0x01, 0x07}},
        {Bytes(3, 5), {5, 5, 5}},
        {Bytes(4, 5), {0xFA, 4, 5}},
        {Bytes(255, 5), {0xFA, 255, 5}},
        {Bytes(256, 5), {0xF9, 0x00, 0x01, 5}},
        {Bytes{0xF9}, {0xFA, 1, 0xF9}},
        {Bytes{0xFA, 0xFA}, {0xFA, 2, 0xFA}},
        {Bytes(70000, 0), {0xF9, 0xFF, 0xFF, 0, 0xF9, 0x71, 0x11, 0}},
        {Bytes{1, 2, 2, 3}, {1, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::pack(c.data), c.packed);
        // Decoded as far as the 64 KiB of picture memory, the rest counted.
        uint64_t length = 0;
        const Bytes kept(c.data.begin(), c.data.begin() + long(std::min<size_t>(c.data.size(), 65536)));
        EXPECT_EQ(kit::unpack(c.packed, nullptr, &length), kept);
        EXPECT_EQ(length, c.data.size());
    }
    bool complete = true;
    EXPECT_EQ(kit::unpack(Bytes{1, 0xF9, 3}, &complete), Bytes{1});
    EXPECT_FALSE(complete);
    EXPECT_EQ(kit::unpack(Bytes{0xFA, 0, 9, 0xF9, 0, 0, 9}), Bytes{});
}

// The shortest coding by exhaustive search over every code at every position.
size_t shortest(const Bytes& d) {
    std::vector<size_t> best(d.size() + 1, ~size_t(0));
    best[d.size()] = 0;
    for (size_t i = d.size(); i-- > 0;) {
        if (d[i] != 0xF9 && d[i] != 0xFA) best[i] = 1 + best[i + 1];
        for (size_t n = 1; i + n <= d.size() && d[i + n - 1] == d[i]; ++n)
            best[i] = std::min(best[i], (n <= 255 ? 3 : 4) + best[i + n]);
    }
    return best[0];
}

TEST(Packed, ShortestCodingOfAnyData) {
    std::mt19937 rng(3);
    const uint8_t values[] = {0xF9, 0xFA, 1, 2};
    for (int round = 0; round < 200; ++round) {
        Bytes d;
        while (d.size() < 600) d.insert(d.end(), rng() % 2 ? rng() % 5 + 1 : rng() % 400 + 1, values[rng() % 4]);
        Bytes p = kit::pack(d);
        ASSERT_EQ(kit::unpack(p), d);
        ASSERT_EQ(p.size(), shortest(d)) << "round " << round;
    }
}

TEST(Packed, TitleRoundTrips) {
    std::vector<Rgb> palette8;
    for (int i = 0; i < 256; ++i)
        palette8.push_back(kit::to8(Rgb{uint8_t(i % 64), uint8_t(i / 4), uint8_t((i * 7) % 64)}));
    Image png = indexed(320, 200, palette8, 11, 256);
    for (int i = 0; i < 20000; ++i) png.indices[size_t(i)] = 0xF9;  // long runs of the code values
    for (int i = 0; i < 20000; ++i) png.pixels[size_t(i)] = palette8[0xF9];
    png = through_png(png);
    kit::ColourReport report;
    Bytes entry = kit::title_to_entry(png, report);
    EXPECT_EQ(kit::unpack(entry).size(), 64768u);
    EXPECT_EQ(kit::unpack(entry)[64000 + 3 * 65 + 1], 16);  // the palette, 6-bit: entry 65 green = 65 / 4
    Image back = through_png(kit::entry_to_title(entry));
    EXPECT_EQ(back.indices, png.indices);
    EXPECT_EQ(back.palette, png.palette);
    EXPECT_EQ(kit::title_to_entry(back, report), entry);
    EXPECT_EQ(report.pixels_off, 0u);
}

TEST(Packed, TrueColourTitleGetsThe256MostUsedColours) {
    Image im;
    im.width = 320;
    im.height = 200;
    // 400 colours used once each (distinct in 6 bits), then one colour everywhere else.
    for (int i = 0; i < 64000; ++i)
        im.pixels.push_back(i < 400 ? kit::to8(Rgb{uint8_t(i % 64), uint8_t(i / 64), 9}) : Rgb{0, 0, 255});
    kit::ColourReport report;
    Bytes decoded = kit::unpack(kit::title_to_entry(im, report));
    ASSERT_EQ(decoded.size(), 64768u);
    EXPECT_EQ(report.colours_off, 400u - 255u);  // 255 palette places are left for the 400
    EXPECT_EQ(report.pixels_off, 145u);
    EXPECT_EQ(decoded[63999], 0);  // the most used colour comes first
    EXPECT_EQ((Rgb{decoded[64000], decoded[64001], decoded[64002]}), (Rgb{0, 0, 63}));
    // A colour that had to go gets the nearest one kept: (15, 6, 9), used last, becomes
    // (15, 3, 9), the last kept with that red.
    uint8_t k = decoded[399];
    EXPECT_EQ((Rgb{decoded[64000 + 3 * k], decoded[64001 + 3 * k], decoded[64002 + 3 * k]}), (Rgb{15, 3, 9}));
}

TEST(Packed, PicturesThatDoNotDecodeTo64768AreRefused) {
    EXPECT_THROW(kit::entry_to_title(kit::pack(Bytes(64767, 1))), kit::KitError);
    EXPECT_THROW(kit::entry_to_title(kit::pack(Bytes(64769, 1))), kit::KitError);
    Bytes cut = kit::pack(Bytes(64768, 1));
    cut.pop_back();
    EXPECT_THROW(kit::entry_to_title(cut), kit::KitError);
}

}  // namespace

namespace {

TEST(Palette, SourcesAsListsAndPictures) {
    test_support::TempDir dir("vorx-palette");
    std::string list = "; sixteen colours\n";
    for (int i = 0; i < 15; ++i) list += std::to_string(i) + " " + std::to_string(2 * i) + " 63\n";
    test_support::write_bytes(dir / "short.txt", test_support::bytes_of(list));
    EXPECT_THROW(kit::read_palette_source(dir / "short.txt"), kit::KitError);  // 15 colours
    test_support::write_bytes(dir / "list.txt", test_support::bytes_of(list + "  #FF8000\n"));
    kit::Palette16 p = kit::read_palette_source(dir / "list.txt");
    EXPECT_EQ(p[14], (Rgb{14, 28, 63}));
    EXPECT_EQ(p[15], (Rgb{63, 32, 0}));
    // '#' comments: a line of its own, after a colour of either form; '#' with six hex digits
    // is still a colour, and so is one followed by a comment.
    test_support::write_bytes(dir / "commented.txt",
                              test_support::bytes_of("# the palette\n" + list.substr(0, list.rfind("14 28 63")) +
                                                     "14 28 63   # sky\n#FF8000 # orange\n# the end\n"));
    EXPECT_EQ(kit::read_palette_source(dir / "commented.txt"), p);
    test_support::write_bytes(dir / "bad.txt", test_support::bytes_of(list + "64 0 0\n"));
    try {
        kit::read_palette_source(dir / "bad.txt");
        ADD_FAILURE();
    } catch (const kit::KitError& e) {
        EXPECT_NE(std::string(e.what()).find("line 17: intensities run from 0 to 63"), std::string::npos) << e.what();
    }
    // A picture of 16 swatches, as the kit writes one, gives the palette back.
    Image swatches = kit::palette_to_picture(p);
    test_support::write_bytes(
        dir / "p.png", kit::encode_png_indexed(swatches.width, swatches.height, swatches.indices, swatches.palette));
    EXPECT_EQ(kit::read_palette_source(dir / "p.png"), p);
    // The 48-byte entry itself.
    test_support::write_bytes(dir / "ega.pal", kit::palette_entry(p));
    EXPECT_EQ(kit::read_palette_source(dir / "ega.pal"), p);
}

}  // namespace
