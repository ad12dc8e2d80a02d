// Where the picture stands on a screen and how it is scaled there, the same in the window and on
// the page. Every video mode fills the largest 4:3 area of the window (the monitor's shape, the
// 640x350, 720x400 and 320x200 modes alike) whose width is a multiple of area_step, centred,
// with black bars around it, at any size.
// Each axis is scaled sharp: up by the smallest whole factor that makes the picture at least as
// large as the area, with nearest neighbour, then down to the area with linear filtering; where
// the area is smaller than the picture, an area average. So an edge between two source pixels is
// soft over at most one output pixel, and every source pixel shows.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The area's width is a multiple of this where it is at least as wide (the height its 3/4), a
// little short of the largest 4:3 area: then a byte of the 640-pixel screen (eight pixels, the
// step by which a view panned by the start address moves) is a whole number of output pixels in
// the same weights, and a picture that moved is moved where it was drawn (scaled_picture.h).
constexpr int area_step = 80;

Rect picture_area(int window_width, int window_height);

// How one axis of the picture (`source` pixels) is spread over the area's (`output` pixels): for
// each output pixel the source pixels it shows, consecutive from `first`, with weights in 256ths
// that add up to 256. Upscaled, an output pixel shows one source pixel, or two across an edge.
struct AxisScale {
    static constexpr int one = 256;  // the whole of an output pixel
    int source = 0, output = 0;
    int factor = 1;  // the whole factor scaled up by first (1 where the area is smaller)
    struct Pixel {
        int first = 0;    // the first source pixel shown
        int count = 0;    // how many, from `first`
        int weights = 0;  // where their weights start in `weight`
    };
    std::vector<Pixel> pixels;  // one an output pixel
    std::vector<uint16_t> weight;
};
AxisScale axis_scale(int source, int output);

// A window position as a pixel of the 640x350 picture (x 0..639, scan line 0..349), for the
// mouse driver whatever the mode shown; positions outside the area are held at its edge.
struct MousePoint {
    int x = 0, scan_line = 0;
};
MousePoint mouse_point(const Rect& area, int window_x, int window_y);

}  // namespace host
