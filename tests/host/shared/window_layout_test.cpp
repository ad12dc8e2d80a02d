/*
 * Checks where the picture is placed in a window and how a window position maps back onto it. The
 * first test fixes the 4:3 area and its offsets for several window sizes. The second takes the
 * area of a 1400x1000 window and turns window positions into picture columns and scan lines.
 */
#include <gtest/gtest.h>

#include "host/shared/window_layout.h"

namespace {

TEST(WindowLayout, PictureAreaIsFourByThreeAndCentred) {
    struct Case {
        int w, h;
        host::Rect area;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},     // the default window: twice 640x480
        {1400, 1000, {60, 20, 1280, 960}},  // a whole multiple fits: black bars around it
        {1920, 1080, {320, 60, 1280, 960}}, {2560, 1440, {320, 0, 1920, 1440}}, {640, 480, {0, 0, 640, 480}},
        {600, 600, {0, 75, 600, 450}},  // smaller than 640x480: the largest 4:3 area
        {500, 300, {50, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        host::Rect r = host::picture_area(c.w, c.h);
        EXPECT_EQ(r.x, c.area.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.area.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.area.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.area.h) << c.w << "x" << c.h;
    }
}

TEST(WindowLayout, MouseLandsOnThe640x350Picture) {
    host::Rect area{60, 20, 1280, 960};
    struct Case {
        int wx, wy, x, y;
    };
    // Across, two window pixels make one column. Down, 960 rows hold 350 scan lines, so wy 22
    // gives 2 * 350 / 960, rounded down to 0, and wy 23 gives 3 * 350 / 960, rounded down to 1.
    const Case cases[] = {
        {60, 20, 0, 0},
        {61, 22, 0, 0},
        {62, 23, 1, 1},
        {60 + 1279, 20 + 959, 639, 349},
        {60 + 640, 20 + 480, 320, 175},
        {0, 0, 0, 0},
        {1399, 999, 639, 349},  // on the bars: held at the edge
    };
    for (const Case& c : cases) {
        host::MousePoint p = host::mouse_point(area, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p.scan_line, c.y) << c.wx << "," << c.wy;
    }
}

}  // namespace
