// The magazine's pictures as the reader reads them, and their conversion from and to PNG.
//
// 16-colour pictures hold one byte per pixel (the low four bits a palette index), rows from the
// top, no header:
//   "logo.raw"  the logo strip, 640 x 27
//   "szp.raw"   the page background, 320 x 219, folded: entry row y (0..99) of 640 pixels holds
//               background rows 2y (left half) and 2y + 1 (right half); entry row 100 is read by
//               nobody; then the tail, background rows 200..218 one after another. 70,720 bytes.
//   "dol.raw"   the bottom panel, 640 x 100
//   "dzial.raw" six section pictures of 320 x 50, one after another (as one PNG: 320 x 300)
// They are converted against "ega.pal": 16 colours of three 6-bit intensities (0..63). The
// reader shows entry 1 as (48, 48, 55) whatever the file holds (the colour of the text) and
// entry 0 as a copy of entry 3; pictures are matched against, and exported with, the colours
// the reader shows.
//
// Packed pictures (".adp"): 320 x 200 pixels of 256 colours, then the palette of 256 x 3 6-bit
// intensities, 64,768 bytes in all, run-length coded: 0xF9 count16 value, 0xFA count8 value, or
// the byte itself.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/magazine_format.h"
#include "kit/formats/kit_files.h"
#include "kit/formats/png_image.h"

namespace kit {

using Palette16 = std::array<Rgb, 16>;  // 6-bit intensities

constexpr size_t palette_entry_size = vorx::format::palette_bytes;
constexpr Rgb text_colour{48, 48, 55};

// 6-bit DAC intensities against 8-bit colours: to6 rounds to the nearest, to8 spreads 0..63
// over 0..255 (to6(to8(v)) == v).
uint8_t to6(uint8_t v8);
uint8_t to8(uint8_t v6);
Rgb to8(const Rgb& c6);

Palette16 parse_palette_entry(const Bytes& bytes);  // KitError unless 48 bytes of 0..63
Bytes palette_entry(const Palette16& palette);
// The colours the reader shows for a palette file: entry 1 and entry 0 replaced.
Palette16 shown_palette(const Palette16& file);

// A palette from a palette PNG (its first 16 colours), a PNG of 16 swatches side by side, or a
// text list of 16 colours, one a line, as "R G B" (6-bit, 0..63) or "#RRGGBB" (8-bit).
Palette16 read_palette_source(const std::filesystem::path& path);
// The warnings that belong to a palette file: entries 1 and 0 will not be shown as they stand.
std::vector<std::string> palette_warnings(const Palette16& file);

enum class PictureKind { logo, background, panel, sections, title, palette };

struct PictureGeometry {
    int width;
    int height;
    size_t entry_size;
    const char* entry_name;  // the usual entry name
};
PictureGeometry geometry(PictureKind kind);
// The kind an entry or file name stands for ("logo.raw", "mag.adp", "ega.pal", ...); KitError
// when the name says nothing.
PictureKind kind_for_name(const std::string& name);
PictureKind parse_kind(const std::string& word);  // logo background panel sections title palette

// The result of mapping colours: pixels whose colour is not in the palette, by colour.
struct ColourReport {
    size_t pixels_off = 0;
    bool dithered = false;  // the colours off the palette were dithered, not mapped to the nearest
    std::vector<std::pair<Rgb, uint8_t>> mapped;  // 8-bit colour -> index it got (first few)
    size_t colours_off = 0;
    // What the colours were matched against, for the summary: "the palette palette.txt"; a
    // title's conversion names its own 256 colours.
    std::string palette = "the palette";
    std::string summary(const std::string& what) const;  // empty when everything fitted
};

// How the colours of a picture that a palette lacks are mapped: each to the nearest, or by
// dithering (`dither = yes`), which mixes the palette's colours to stand for them.
enum class ColourMapping { nearest, dithered };

// A PNG of the kind's size to its entry, matched against a palette file's shown colours.
// A palette PNG keeps its indices wherever its colour at that index is the shown one (when
// every pixel's colour is in the palette, dithering changes nothing).
Bytes picture_to_entry(PictureKind kind, const Image& image, const Palette16& palette, ColourReport& report,
                       ColourMapping mapping = ColourMapping::nearest);
// A PNG for a picture of the kind, decoded only when its header gives the kind's size (for the
// section pictures also 320 x 50, one of six), so that a picture of another size is refused
// before its pixels take memory; KitError as picture_to_entry would give, or as decode_png.
Image decode_picture_png(const Bytes& bytes, const std::string& name, PictureKind kind);
// Six 320 x 50 PNGs to "dzial.raw".
Bytes sections_to_entry(const std::vector<Image>& images, const Palette16& palette, ColourReport& report,
                        ColourMapping mapping = ColourMapping::nearest);
// An entry back to a palette PNG in the shown colours. KitError when its size is wrong.
Image entry_to_picture(PictureKind kind, const Bytes& entry, const Palette16& palette);

// Folding of the page background: the 320 x 219 picture to its 70,720-byte layout and back.
Bytes fold_background(const std::vector<uint8_t>& pixels);
std::vector<uint8_t> unfold_background(const Bytes& entry);

// Packed pictures.
constexpr int title_width = vorx::format::title_width;
constexpr int title_height = vorx::format::title_height;
constexpr size_t title_decoded_size = vorx::format::title_decoded_bytes;
// The shortest coding of data (any length).
Bytes pack(const Bytes& data);
// Decoding as the reader does it, into at most the 64 KiB of picture memory: `complete` is false
// when the last code is cut short, `length` is what all the codes make (also beyond 64 KiB).
Bytes unpack(const Bytes& packed, bool* complete = nullptr, uint64_t* length = nullptr);
// A 320 x 200 PNG to a packed picture: a palette PNG gives its palette (up to 256 colours,
// rounded to 6 bits), any other PNG the colours it uses (rounded to 6 bits; when more than
// 256, the most used and the rest mapped to the nearest, reported; dithered: 256 colours
// chosen for the picture, and the picture dithered to them).
Bytes title_to_entry(const Image& image, ColourReport& report, ColourMapping mapping = ColourMapping::nearest);
// A packed picture back to a palette PNG; KitError when it does not decode to 64,768 bytes.
Image entry_to_title(const Bytes& entry);

// A palette as a PNG of 16 swatches (256 x 16) and back.
Image palette_to_picture(const Palette16& palette);

}  // namespace kit
