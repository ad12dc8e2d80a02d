/*
 * Fits the picture's rectangle into a window and maps window positions back to picture pixels, all
 * in whole numbers.
 */
#include "host/shared/window_layout.h"

#include <algorithm>

namespace host {

Rect picture_area(int w, int h) {
    Rect r;
    // A 1920x1080 window gives min(3, 2) = 2: 1280x960 at (320, 60). Zero means 640x480 does not
    // fit.
    int k = std::min(w / 640, h / 480);
    if (k >= 1) {
        r.w = 640 * k;
        r.h = 480 * k;
    } else if (w * 3 <= h * 4) {
        r.w = w;
        r.h = w * 3 / 4;
    } else {
        r.h = h;
        r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

MousePoint mouse_point(const Rect& area, int window_x, int window_y) {
    if (area.w <= 0 || area.h <= 0) return {};
    long x = long(window_x - area.x) * 640 / area.w;
    long y = long(window_y - area.y) * 350 / area.h;
    return {int(std::clamp(x, 0L, 639L)), int(std::clamp(y, 0L, 349L))};
}

}  // namespace host
