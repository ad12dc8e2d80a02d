// Pictures for hosts: colour indices to 8-bit red, green, blue, row by row in the palette of
// each row's moment.
#include <cstring>

#include "machine/host_interface.h"

namespace machine {

void picture_rgb(const Picture& picture, std::vector<uint8_t>& rgb) {
    const size_t width = size_t(picture.width);
    rgb.resize(width * size_t(picture.height) * 3);
    uint8_t* out = rgb.data();
    const uint8_t* in = picture.pixels.data();
    for (size_t p = 0; p < picture.palettes.size(); ++p) {
        const int from = picture.palettes[p].first_row;
        const int to = p + 1 < picture.palettes.size() ? picture.palettes[p + 1].first_row : picture.height;
        // Each index's colour as a word, so that one store (three bytes of it kept) is a pixel.
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = &picture.palettes[p].rgb[size_t(i) * 3];
            colours[i] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
        }
        const size_t count = size_t(to - from) * width;
        const uint8_t* row_in = in + size_t(from) * width;
        uint8_t* row_out = out + size_t(from) * width * 3;
        for (size_t i = 0; i + 1 < count; ++i) std::memcpy(row_out + 3 * i, &colours[row_in[i]], 4);
        if (count > 0) std::memcpy(row_out + 3 * (count - 1), &colours[row_in[count - 1]], 3);
    }
}

std::array<uint8_t, 3> picture_colour(const Picture& picture, int x, int y) {
    size_t p = 0;
    while (p + 1 < picture.palettes.size() && picture.palettes[p + 1].first_row <= y) ++p;
    const uint8_t* c =
        &picture.palettes[p].rgb[size_t(picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]) * 3];
    return {c[0], c[1], c[2]};
}

std::vector<uint8_t> picture_rgb(const Picture& picture) {
    std::vector<uint8_t> rgb;
    picture_rgb(picture, rgb);
    return rgb;
}

}  // namespace machine
