// Where the picture stands in a window and how each axis is scaled there: the 4:3 area at any
// size, and for every output pixel the source pixels it shows: every source pixel shows, an edge
// is soft over at most one output pixel, whole multiples are plain copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shared/picture_layout.h"

namespace {

TEST(PictureLayout, PictureAreaIsTheLargestFourByThreeOfWholeStepsCentred) {
    struct Case {
        int w, h;
        host::Rect area;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},     // the default window: twice 640x480
        {640, 480, {0, 0, 640, 480}},       // --scale 1
        {1366, 768, {203, 24, 960, 720}},   // a laptop: 1024x768 rounded to a multiple of 80 wide
        {1280, 800, {120, 10, 1040, 780}},  // another (1066x800)
        {1920, 1080, {240, 0, 1440, 1080}},
        {1400, 1000, {60, 20, 1280, 960}},  // 1333.3 down to 1280
        {2560, 1440, {320, 0, 1920, 1440}},
        {412, 915, {6, 307, 400, 300}},  // a phone held upright: bars all round
        {600, 600, {20, 90, 560, 420}},
        {500, 300, {50, 0, 400, 300}},
        {100, 60, {10, 0, 80, 60}},
        {79, 200, {0, 70, 79, 59}},  // narrower than 80: the largest 4:3
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        host::Rect r = host::picture_area(c.w, c.h);
        EXPECT_EQ(r.x, c.area.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.area.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.area.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.area.h) << c.w << "x" << c.h;
    }
}

// An output pixel as "first:weight first+1:weight ...".
std::string taps(const host::AxisScale& a, int o) {
    const host::AxisScale::Pixel& p = a.pixels[size_t(o)];
    std::string s;
    for (int i = 0; i < p.count; ++i)
        s += (i ? " " : "") + std::to_string(p.first + i) + ":" + std::to_string(a.weight[size_t(p.weights + i)]);
    return s;
}

// Which source pixels land on a few output pixels, worked out by hand from the pixels' extents.
TEST(PictureLayout, SourcePixelsLandWhereTheirExtentsSay) {
    struct Case {
        int source, output, factor;
        int at;
        const char* shows;
    };
    const Case cases[] = {
        // 640 columns in 1280: twice each, nothing blended.
        {640, 1280, 2, 0, "0:256"},
        {640, 1280, 2, 1, "0:256"},
        {640, 1280, 2, 2, "1:256"},
        {640, 1280, 2, 1279, "639:256"},
        // 640 columns in 1024 (a 1366x768 laptop): 1.25 pixels of the doubled row an output
        // pixel; output pixel 1 samples it at 1.375, between its pixels 1 and 2 (columns 0 and
        // 1), 0.375 of the way; output pixel 3 at 3.875.
        {640, 1024, 2, 0, "0:256"},
        {640, 1024, 2, 1, "0:160 1:96"},
        {640, 1024, 2, 2, "1:256"},
        {640, 1024, 2, 3, "1:32 2:224"},
        {640, 1024, 2, 1023, "639:256"},
        // 350 scan lines in 960: tripled (1050), output line 2 samples at 2.234, across the edge
        // of lines 0 and 1 (tripled pixels 2 and 3).
        {350, 960, 3, 0, "0:256"},
        {350, 960, 3, 1, "0:256"},
        {350, 960, 3, 2, "0:196 1:60"},
        {350, 960, 3, 3, "1:256"},
        {350, 960, 3, 959, "349:256"},
        // 720 text columns in 640 (--scale 1): each output pixel the average of 1.125 columns.
        {720, 640, 1, 0, "0:228 1:28"},
        {720, 640, 1, 1, "1:199 2:57"},
        {720, 640, 1, 7, "7:28 8:228"},
        {720, 640, 1, 8, "9:228 10:28"},
        {720, 640, 1, 639, "718:28 719:228"},
        // The same size: a copy.
        {720, 720, 1, 5, "5:256"},
    };
    for (const Case& c : cases) {
        host::AxisScale a = host::axis_scale(c.source, c.output);
        ASSERT_EQ(int(a.pixels.size()), c.output);
        EXPECT_EQ(a.factor, c.factor) << c.source << " in " << c.output;
        EXPECT_EQ(taps(a, c.at), c.shows) << c.source << " in " << c.output << ", output pixel " << c.at;
    }
}

// Over a table of picture sizes and window sizes (each mode's width and height in the areas of
// common windows and screens, and awkward sizes just past a whole multiple). Just past the
// picture's own size most output pixels lie across an edge; each edge still softens only one.
TEST(PictureLayout, EverySourcePixelShowsAndEdgesStaySharp) {
    const int sources[] = {320, 200, 640, 350, 720, 400};
    const int outputs[] = {200, 309, 320, 350, 399, 400,  412,  450,  480,  600,  640,  641,  700,  719, 720,
                           721, 768, 800, 960, 999, 1024, 1066, 1080, 1333, 1440, 1600, 1920, 2160, 2880};
    for (int s : sources) {
        for (int n : outputs) {
            SCOPED_TRACE(std::to_string(s) + " in " + std::to_string(n));
            host::AxisScale a = host::axis_scale(s, n);
            ASSERT_EQ(int(a.pixels.size()), n);
            std::vector<int> total(static_cast<size_t>(s)), most(total), pure(total), soft(total);
            for (int o = 0; o < n; ++o) {
                const host::AxisScale::Pixel& p = a.pixels[size_t(o)];
                ASSERT_GE(p.count, 1);
                ASSERT_GE(p.first, 0);
                ASSERT_LE(p.first + p.count, s);
                if (o > 0) {
                    EXPECT_GE(p.first, a.pixels[size_t(o - 1)].first) << "output " << o << " goes back";
                }
                int sum = 0;
                for (int i = 0; i < p.count; ++i) {
                    const int w = a.weight[size_t(p.weights + i)];
                    EXPECT_GT(w, 0) << "output " << o;
                    sum += w;
                    total[size_t(p.first + i)] += w;
                    most[size_t(p.first + i)] = std::max(most[size_t(p.first + i)], w);
                }
                EXPECT_EQ(sum, 256) << "output " << o;
                if (p.count == 1) ++pure[size_t(p.first)];
                if (n >= s) {
                    // Scaled up: one source pixel, or two neighbours across an edge; soft[j] counts
                    // the output pixels across the edge after source pixel j.
                    EXPECT_LE(p.count, 2) << "output " << o;
                    if (p.count == 2) ++soft[size_t(p.first)];
                }
            }
            for (int j = 0; j < s; ++j) {
                if (n >= s) {
                    // Every source pixel is most of some output pixel; a whole multiple copies
                    // each to exactly `factor` output pixels.
                    EXPECT_GE(most[size_t(j)], 128) << "source pixel " << j << " does not show";
                    EXPECT_LE(soft[size_t(j)], 1) << "the edge after source pixel " << j << " is soft over two";
                    if (n % s == 0) {
                        EXPECT_EQ(pure[size_t(j)], n / s) << "source pixel " << j;
                    }
                } else {
                    // Scaled down: each source pixel counts as much as the output it covers.
                    const double share = 256.0 * n / s;
                    EXPECT_NEAR(total[size_t(j)], share, 2) << "source pixel " << j;
                }
            }
        }
    }
}

TEST(PictureLayout, MouseLandsOnThe640x350Picture) {
    host::Rect area{60, 20, 1280, 960};
    struct Case {
        int wx, wy, x, y;
    };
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
