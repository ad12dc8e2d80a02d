// Pictures of many colours: dithered to the palette, palettes chosen and proposed, banding seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "kit/formats/colour_reduction.h"
#include "kit/formats/pictures.h"

namespace {

using kit::Image;
using kit::PictureKind;
using kit::Rgb;

// The template's colours (6-bit): a dark blue page, markers, a pointer.
const kit::Palette16 palette = {{{0, 0, 20},
                                 {48, 48, 55},
                                 {8, 12, 30},
                                 {0, 0, 20},
                                 {12, 12, 24},
                                 {20, 30, 56},
                                 {36, 40, 63},
                                 {56, 58, 63},
                                 {40, 8, 8},
                                 {8, 40, 8},
                                 {16, 24, 48},
                                 {48, 40, 8},
                                 {63, 32, 0},
                                 {40, 8, 40},
                                 {8, 40, 40},
                                 {63, 63, 0}}};

// A page background whose colour runs from the palette's deep blue (entry 3) to its bright blue
// (entry 5), left to right: some 200 colours between two of the palette's.
Image gradient(int width, int height) {
    Image im;
    im.width = width;
    im.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int t = x * 255 / (width - 1);
            im.pixels.push_back({uint8_t(81 * t / 255), uint8_t(121 * t / 255), uint8_t(81 + 145 * t / 255)});
        }
    return im;
}

// How far the picture strays from the source on average over blocks of 8 x 8 pixels, which is
// what the eye sees of a dithered picture.
double block_error(const Image& source, const Image& shown) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 8 <= source.height; by += 8)
        for (int bx = 0; bx + 8 <= source.width; bx += 8) {
            double a[3] = {}, b[3] = {};
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    for (size_t k = 0; k < 3; ++k) {
                        a[k] += source.at(x, y)[k];
                        b[k] += shown.at(x, y)[k];
                    }
            for (size_t k = 0; k < 3; ++k) total += std::abs(a[k] - b[k]) / 64;
            ++blocks;
        }
    return total / blocks;
}

TEST(ColourReduction, ADitheredGradientDecodesToThePalette) {
    const Image source = gradient(320, 219);
    kit::ColourReport nearest_report, dithered_report;
    const Image nearest =
        kit::entry_to_picture(PictureKind::background,
                              kit::picture_to_entry(PictureKind::background, source, palette, nearest_report), palette);
    const Image dithered = kit::entry_to_picture(
        PictureKind::background,
        kit::picture_to_entry(PictureKind::background, source, palette, dithered_report, kit::ColourMapping::dithered),
        palette);
    EXPECT_GE(kit::banding_colours(source, palette), 50u);  // 6-bit colours
    EXPECT_FALSE(nearest_report.dithered);
    EXPECT_TRUE(dithered_report.dithered);
    EXPECT_NE(dithered_report.summary("page.png").find("dithered"), std::string::npos);

    std::set<Rgb> shown;
    for (const Rgb& c : kit::shown_palette(palette)) shown.insert(kit::to8(c));
    for (const Rgb& c : dithered.pixels)
        ASSERT_TRUE(shown.count(c)) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    // Mixed colours stand for the gradient's: far nearer it than the bands of the nearest.
    const double banded = block_error(source, nearest), mixed = block_error(source, dithered);
    EXPECT_LT(mixed * 2, banded) << "dithered " << mixed << ", nearest " << banded;
}

TEST(ColourReduction, APictureInThePaletteIsNotDithered) {
    Image im;
    im.width = 640;
    im.height = 27;
    const kit::Palette16 shown = kit::shown_palette(palette);
    for (int i = 0; i < im.width * im.height; ++i) im.pixels.push_back(kit::to8(shown[size_t((i / 7) % 16)]));
    kit::ColourReport a, b;
    EXPECT_EQ(kit::picture_to_entry(PictureKind::logo, im, palette, a, kit::ColourMapping::dithered),
              kit::picture_to_entry(PictureKind::logo, im, palette, b));
    EXPECT_FALSE(a.dithered);
    EXPECT_EQ(a.pixels_off, 0u);
}

TEST(ColourReduction, ATitleOfMoreThan256ColoursIsDitheredToColoursOfItsOwn) {
    Image im;
    im.width = kit::title_width;
    im.height = kit::title_height;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) im.pixels.push_back({uint8_t(x * 255 / 319), uint8_t(y * 255 / 199), 128});
    kit::ColourReport report;
    const Image title = kit::entry_to_title(kit::title_to_entry(im, report, kit::ColourMapping::dithered));
    EXPECT_TRUE(report.dithered);
    EXPECT_GT(report.pixels_off, 0u);
    kit::ColourReport nearest_report;
    const Image nearest = kit::entry_to_title(kit::title_to_entry(im, nearest_report));
    EXPECT_LT(block_error(im, title), block_error(im, nearest));
}

TEST(ColourReduction, AProposedPaletteKeepsTheReservedEntries) {
    // A green picture: the eight free entries become greens, the reserved ones stay.
    Image im;
    im.width = 64;
    im.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) im.pixels.push_back({uint8_t(x), uint8_t(64 + 3 * y), uint8_t(x / 2)});
    const kit::Palette16 proposed = kit::propose_palette(im, palette);
    for (size_t e = 0; e < 16; ++e) {
        if (e == 0 || e == 1) continue;
        if (kit::is_reserved_entry(e)) {
            EXPECT_EQ(proposed[e], palette[e]) << "entry " << e;
        } else {
            EXPECT_GT(proposed[e][1], proposed[e][0]) << "entry " << e << " is green";
            EXPECT_GT(proposed[e][1], proposed[e][2]) << "entry " << e << " is green";
        }
    }
    EXPECT_EQ(proposed[1], kit::text_colour);
    EXPECT_EQ(proposed[0], proposed[3]);
    std::set<Rgb> free_colours;
    for (size_t e = 0; e < 16; ++e)
        if (!kit::is_reserved_entry(e)) free_colours.insert(proposed[e]);
    EXPECT_EQ(free_colours.size(), 8u);
}

TEST(ColourReduction, OnlyAGradientIsSaidToBand) {
    // Twenty flat stripes of colours the palette lacks, with hard edges: a drawing, no bands.
    Image stripes;
    stripes.width = 640;
    stripes.height = 27;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 640; ++x) {
            const int s = x / 32;
            stripes.pixels.push_back({uint8_t(s * 13 % 256), uint8_t(255 - s * 11), uint8_t(s % 2 ? 250 : 5)});
        }
    kit::ColourReport report;
    kit::picture_to_entry(PictureKind::logo, stripes, palette, report);
    EXPECT_GE(report.colours_off, 16u);
    EXPECT_EQ(kit::banding_colours(stripes, palette), 0u);
    // A gradient of a few colours does not band either: its steps are what it is.
    EXPECT_EQ(kit::banding_colours(gradient(12, 8), palette), 0u);
}

}  // namespace
