// Pictures of more colours than a palette gives, through libimagequant: mapped to a palette with
// dithering (error diffusion, so that a gradient keeps its smoothness instead of banding), a
// palette of up to 256 colours chosen for a picture, and a magazine palette proposed from one,
// keeping the entries the reading screen reserves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/formats/pictures.h"
#include "kit/formats/png_image.h"

namespace kit {

// The palette entries the reading screen gives a meaning of its own: 0 (shown as 3, the screen
// behind everything), 1 (the text), 3, 4 to 7 (the page markers, 5 the selection bar) and 15
// (the mouse pointer). The other eight (2, 8 to 14) are the pictures' own.
constexpr std::array<uint8_t, 8> reserved_palette_entries{0, 1, 3, 4, 5, 6, 7, 15};
bool is_reserved_entry(size_t entry);

// Each pixel's index into palette (8-bit colours, at most 256, repeated colours allowed: the
// first index is given), dithered. A picture whose colours are all in the palette comes out as
// exact matching would give it.
std::vector<uint8_t> dither_to_palette(const Image& image, const std::vector<Rgb>& palette);

// Up to `colours` (2..256) colours for the picture, with `fixed` among them (8-bit colours).
std::vector<Rgb> choose_colours(const Image& image, int colours, const std::vector<Rgb>& fixed = {});

// A palette file for pictures like this one: the reserved entries as `keep` holds them (entry 1
// as the text's colour, entry 0 as entry 3), the other eight chosen for the picture, which may
// use the reserved colours too. Entries the picture needs no colour for stay as in `keep`.
Palette16 propose_palette(const Image& picture, const Palette16& keep);

// How many colours of a gradient a picture mapped to the nearest of the palette's shown colours
// would show in bands: the colours the palette lacks when there are at least 16 of them and the
// picture is a gradient (most of its neighbouring pixels that differ, differ a little); 0 when
// it would not band.
size_t banding_colours(const Image& image, const Palette16& palette);

}  // namespace kit
