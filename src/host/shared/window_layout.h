// Where the picture stands in the window: every video mode fills the same 4:3 area, a whole
// multiple of 640x480 when one fits (so the 640-pixel modes scale by whole numbers across),
// otherwise the largest 4:3 area; centred, with black bars around it.
#pragma once

namespace host {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

Rect picture_area(int window_width, int window_height);

// A window position as a pixel of the 640x350 picture (x 0..639, scan line 0..349), for the
// mouse driver whatever the mode shown; positions outside the area are held at its edge.
struct MousePoint {
    int x = 0, scan_line = 0;
};
MousePoint mouse_point(const Rect& area, int window_x, int window_y);

}  // namespace host
