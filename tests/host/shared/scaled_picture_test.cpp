// The picture scaled by the CPU for a window it draws: whole multiples are plain copies, other
// sizes the sharp blend of host/shared/picture_layout.h (within a step of rounding of the exact
// weights), the channels where the window's pixel format has them, and a new picture draws only
// the output rows that show a changed source row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/shared/scaled_picture.h"
#include "program/shell/shell.h"
#include "support/harness.h"
#include "support/magazine_text.h"

namespace {

// Colours that tell the indices apart in every channel; rows of indices that differ from their
// neighbours in both directions.
machine::Picture picture(int w, int h) {
    machine::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 7 + y * 3) % 16);
    p.palettes.resize(1);
    for (int i = 0; i < 256; ++i) {
        p.palettes[0].rgb[size_t(i) * 3] = uint8_t(i * 16);
        p.palettes[0].rgb[size_t(i) * 3 + 1] = uint8_t(255 - i * 16);
        p.palettes[0].rgb[size_t(i) * 3 + 2] = uint8_t(i * 5);
    }
    return p;
}

struct Buffer {
    int w, h, pitch;
    std::vector<uint8_t> bytes;
    Buffer(int width, int height)
        : w(width), h(height), pitch(width * 4 + 12), bytes(size_t(pitch) * size_t(h), 0xAA) {}
    uint32_t at(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &bytes[size_t(y) * size_t(pitch) + size_t(x) * 4], 4);
        return v;
    }
};

const host::PixelFormat32 xrgb{16, 8, 0, 0};

// The exact weighted sum of the source colours an output pixel shows, channel c (0 red).
double expected(const machine::Picture& p, const host::AxisScale& ax, const host::AxisScale& ay, int ox, int oy,
                int c) {
    double sum = 0;
    const host::AxisScale::Pixel& tx = ax.pixels[size_t(ox)];
    const host::AxisScale::Pixel& ty = ay.pixels[size_t(oy)];
    for (int j = 0; j < ty.count; ++j)
        for (int i = 0; i < tx.count; ++i) {
            const int x = tx.first + i, y = ty.first + j;
            const uint8_t index = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            sum += p.palettes[0].rgb[size_t(index) * 3 + size_t(c)] * ax.weight[size_t(tx.weights + i)] *
                   ay.weight[size_t(ty.weights + j)];
        }
    return sum / (256.0 * 256.0);
}

TEST(ScaledPicture, EveryOutputPixelIsItsSourcePixelsBlend) {
    struct Case {
        int sw, sh, w, h;
    };
    const Case cases[] = {
        {640, 350, 1280, 700},                         // whole multiples
        {640, 350, 1280, 960},                         // the default window
        {640, 350, 1024, 768},                         // a laptop's screen
        {320, 200, 1440, 1080}, {720, 400, 640, 480},  // text columns averaged
        {720, 400, 300, 225},                          // a small window: averaged both ways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " in " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        machine::Picture p = picture(c.sw, c.sh);
        host::ScaledPicture s;
        Buffer b(c.w, c.h);
        auto spans = host::draw_scaled(s, p, c.w, c.h, xrgb, b.bytes.data(), b.pitch, false);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].first, 0);
        EXPECT_EQ(spans[0].end, c.h);
        const host::AxisScale ax = host::axis_scale(c.sw, c.w), ay = host::axis_scale(c.sh, c.h);
        const bool whole = c.w % c.sw == 0 && c.h % c.sh == 0;
        int off = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t v = b.at(x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    const int got = int(v >> (16 - 8 * ch) & 0xFF);
                    const double want = expected(p, ax, ay, x, y, ch);
                    if (whole ? got != int(want) : std::abs(got - want) > 1.0) ++off;
                }
                if (v >> 24) ++off;
            }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(b.bytes[size_t(b.pitch) - 1], 0xAA) << "past the end of a row";
    }
}

TEST(ScaledPicture, ChannelsStandWhereThePixelFormatPutsThem) {
    machine::Picture p = picture(640, 350);
    const uint8_t* rgb = &p.palettes[0].rgb[size_t(p.pixels[0]) * 3];
    struct Case {
        host::PixelFormat32 format;
        uint32_t pixel;
    };
    const Case cases[] = {
        {{16, 8, 0, 0}, uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]},
        {{0, 8, 16, 0xFF000000u}, 0xFF000000u | uint32_t(rgb[2]) << 16 | uint32_t(rgb[1]) << 8 | rgb[0]},
        {{24, 16, 8, 0xFFu}, uint32_t(rgb[0]) << 24 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 8 | 0xFF},
    };
    for (const Case& c : cases) {
        host::ScaledPicture s;
        Buffer b(1280, 960);
        host::draw_scaled(s, p, 1280, 960, c.format, b.bytes.data(), b.pitch, false);
        EXPECT_EQ(b.at(0, 0), c.pixel);
        EXPECT_EQ(b.at(1, 1), c.pixel);
    }
}

// Row 100 of 350 changes: in a 1280x960 area the output rows that show it are drawn again, and
// no other (the rest, spoilt here, stays spoilt); the result is what a fresh drawing gives.
TEST(ScaledPicture, ANewPictureDrawsOnlyTheRowsThatShowAChange) {
    machine::Picture p = picture(640, 350);
    host::ScaledPicture s;
    Buffer b(1280, 960);
    host::draw_scaled(s, p, 1280, 960, xrgb, b.bytes.data(), b.pitch, false);
    EXPECT_TRUE(host::draw_scaled(s, p, 1280, 960, xrgb, b.bytes.data(), b.pitch, false).empty())
        << "the same picture: nothing drawn";

    p.pixels[100 * 640 + 5] ^= 1;
    const host::AxisScale ay = host::axis_scale(350, 960);
    std::vector<int> showing;
    for (int o = 0; o < 960; ++o) {
        const host::AxisScale::Pixel& t = ay.pixels[size_t(o)];
        if (t.first <= 100 && 100 < t.first + t.count) showing.push_back(o);
    }
    ASSERT_GE(showing.size(), 2u);
    // The rows drawn again may start from what they showed (a row moved across is moved where it
    // stands): those keep the last drawing.
    for (int y = 0; y < 960; ++y)
        if (y < showing.front() || y > showing.back())
            std::fill_n(&b.bytes[size_t(y) * size_t(b.pitch)], b.pitch, uint8_t(0x55));
    auto spans = host::draw_scaled(s, p, 1280, 960, xrgb, b.bytes.data(), b.pitch, false);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].first, showing.front());
    EXPECT_EQ(spans[0].end, showing.back() + 1);
    EXPECT_EQ(int(showing.size()), showing.back() + 1 - showing.front());

    host::ScaledPicture fresh;
    Buffer f(1280, 960);
    host::draw_scaled(fresh, p, 1280, 960, xrgb, f.bytes.data(), f.pitch, false);
    for (int y = 0; y < 960; ++y) {
        const bool drawn = y >= spans[0].first && y < spans[0].end;
        const size_t at = size_t(y) * size_t(b.pitch);
        if (drawn)
            EXPECT_EQ(std::memcmp(&b.bytes[at], &f.bytes[at], 1280 * 4), 0) << "row " << y;
        else
            EXPECT_EQ(b.bytes[at], 0x55) << "row " << y << " drawn again";
    }

    // The colours change: every row; `everything`: every row though nothing changed.
    p.palettes[0].rgb[0] ^= 1;
    spans = host::draw_scaled(s, p, 1280, 960, xrgb, b.bytes.data(), b.pitch, false);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].end - spans[0].first, 960);
    spans = host::draw_scaled(s, p, 1280, 960, xrgb, b.bytes.data(), b.pitch, true);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].end - spans[0].first, 960);
}

// A picture whose colours change part way down (a palette written as the beam passed): the rows
// below take the second palette's colours.
TEST(ScaledPicture, EachRowInItsOwnPalettesColours) {
    machine::Picture p = picture(640, 350);
    p.palettes.push_back(p.palettes[0]);
    p.palettes[1].first_row = 175;
    for (auto& v : p.palettes[1].rgb) v = uint8_t(255 - v);
    host::ScaledPicture s;
    Buffer b(640, 350);
    host::draw_scaled(s, p, 640, 350, xrgb, b.bytes.data(), b.pitch, false);
    for (int y : {0, 174, 175, 349}) {
        const machine::Picture::Palette& pal = p.palettes[y < 175 ? 0 : 1];
        const uint8_t* c = &pal.rgb[size_t(p.pixels[size_t(y) * 640]) * 3];
        EXPECT_EQ(b.at(0, y), uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]) << "row " << y;
    }
}

// Draws each picture given into `b` as a host does (only what changed, rows moved where they
// moved) and compares the result with the picture scaled whole into a fresh area; also into
// `shown`, a page's canvas, only the rectangle the drawing reported (its rows' spans, between
// its columns), which must end up the same. Counts the source rows that were drawn as moved and
// the narrowest rectangle reported.
struct MovedDrawing {
    int w, h;
    host::ScaledPicture scaled;
    Buffer b, shown;
    int moved_rows = 0, pictures = 0, differing = 0, narrowest = 1 << 30;
    MovedDrawing(int width, int height) : w(width), h(height), b(width, height), shown(width, height) {}
    void draw(const machine::Picture& p) {
        const std::vector<host::RowSpan> spans =
            host::draw_scaled(scaled, p, w, h, xrgb, b.bytes.data(), b.pitch, false);
        for (int16_t k : scaled.changed.shift) moved_rows += k != 0;
        if (!spans.empty()) {
            EXPECT_LT(scaled.left, scaled.right);
            narrowest = std::min(narrowest, scaled.right - scaled.left);
        }
        for (const host::RowSpan& span : spans)
            for (int y = span.first; y < span.end; ++y) {
                const size_t at = size_t(y) * size_t(b.pitch) + size_t(scaled.left) * 4;
                std::memcpy(&shown.bytes[at], &b.bytes[at], size_t(scaled.right - scaled.left) * 4);
            }
        host::ScaledPicture fresh;
        Buffer f(w, h);
        host::draw_scaled(fresh, p, w, h, xrgb, f.bytes.data(), f.pitch, true);
        ++pictures;
        for (int y = 0; y < h; ++y) {
            const size_t at = size_t(y) * size_t(b.pitch);
            const bool same = std::memcmp(&b.bytes[at], &f.bytes[at], size_t(w) * 4) == 0 &&
                              std::memcmp(&shown.bytes[at], &f.bytes[at], size_t(w) * 4) == 0;
            if (!same && differing++ == 0)
                ADD_FAILURE() << "picture " << pictures << ", output row " << y << " differs";
        }
    }
};

// A view of a screen twice as wide panned by whole bytes of eight pixels (as the display's start
// address moves it), rows 40..258 of it, the rest still; moves to the left and the right, by one
// byte and by several (pictures skipped), with a pointer drawn over the moving band and the colours
// changed while it moves. Every picture is drawn exactly as the whole picture scaled; where a
// byte is a whole number of output pixels, the moving rows are drawn as moved.
TEST(ScaledPicture, AViewPannedAcrossDrawsAsTheWholePictureScaled) {
    struct Case {
        int w, h;
        int unit;  // the smallest move (in pixels) that is a whole number of output pixels
    };
    const Case cases[] = {
        {1280, 960, 1},   // the default window: 16 output pixels a byte
        {960, 720, 2},    // a 1366x768 screen's area: 12
        {1440, 1080, 4},  // full screen on 1920x1080: 18
        {400, 300, 8},    // smaller than the picture, averaged: 5
        {1024, 768, 5},   // 12.8: only moves of five bytes are whole
    };
    std::vector<uint8_t> wide(size_t(1280) * 350);
    uint32_t seed = 12345;
    for (uint8_t& v : wide) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t((seed >> 16) % 16);
    }
    const int starts[] = {0, 8, 16, 24, 48, 56, 48, 40, 0, 80, 88, 120, 112, 104, 104, 96};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        machine::Picture p = picture(640, 350);
        MovedDrawing d(c.w, c.h);
        d.draw(p);
        for (size_t i = 0; i < std::size(starts); ++i) {
            for (int y = 40; y < 259; ++y)
                std::memcpy(&p.pixels[size_t(y) * 640], &wide[size_t(y) * 1280 + size_t(starts[i])], 640);
            if (i == 5)
                for (int y = 100; y < 116; ++y) p.pixels[size_t(y) * 640 + 300] = 15;  // the pointer
            if (i == 11) p.palettes[0].rgb[9] ^= 0x40;
            d.draw(p);
        }
        EXPECT_EQ(d.differing, 0);
        // Every whole move but the one with new colours found in the band's rows (less the
        // pointer's, in the picture it is drawn and the next), and no move that is not whole.
        int whole = 0, fractional = 0;
        for (size_t i = 1; i < std::size(starts); ++i) {
            const int k = starts[i] - starts[i - 1];
            if (k % c.unit == 0 && k != 0)
                ++whole;
            else if (k % c.unit != 0)
                ++fractional;
        }
        EXPECT_GE(d.moved_rows, 219 * (whole - 1) - 32);
        EXPECT_LE(d.moved_rows, 219 * whole);
        EXPECT_GT(fractional + whole, 0);
    }
}

// The sample read as a user reads it (the setup question's cursor blinking, the contents, an
// article opened, a page turned forward and back), every frame's picture drawn as a window and a
// page draw it: each the same, byte for byte, as the whole picture scaled, the page turns' frames
// drawn as moved, and the cursor's blinks reported as its cell alone.
TEST(ScaledPicture, ThePageTurnsOfTheSampleDrawAsTheWholePictureScaled) {
    harness::Run reader;
    reader.steps =
        harness::steps("idle\nwait 40\npress n\nidle\npress enter\nidle\npress right\nidle\npress left\nidle\n");
    reader.options.directory = test_support::sample_dir().string();
    reader.options.sound = false;
    MovedDrawing window(1280, 960), page(960, 720), question(960, 720);
    reader.on_frame = [&](machine::Machine& m, uint64_t) {
        const machine::Picture& p = machine::picture(m);
        if (p.width == 640) {
            window.draw(p);
            page.draw(p);
        } else if (p.width == 720) {
            question.draw(p);
        }
    };
    reader.start(vorx::program_main);
    EXPECT_GT(window.pictures, 100);
    EXPECT_EQ(window.differing, 0);
    EXPECT_EQ(page.differing, 0);
    EXPECT_EQ(question.differing, 0);
    // Two turns of 40 moves each, the band of pages above the panel (the logo held in place).
    EXPECT_GE(window.moved_rows, 2 * 40 * 150);
    EXPECT_GE(page.moved_rows, 2 * 40 * 150);
    // A character cell of the 720-pixel text screen is 9 pixels, 12 of the page's 960.
    EXPECT_GT(question.pictures, 40);
    EXPECT_LE(question.narrowest, 14);
}

}  // namespace
