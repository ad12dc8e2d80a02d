// A small drawing program run against the VGA as the reader's display code would run it: pixel
// plots in write mode 2, a glyph in write mode 3, a plane-by-plane blit in write mode 0, latch
// copies in write mode 1 and a set/reset pointer, on 160-byte rows with a split screen and a
// scrolled start address. The picture is compared with a plain pixel canvas painted alongside.
#include <vector>

#include "support/vga_fixture.h"

namespace vga_test {
namespace {

constexpr int canvas_width = 1280;  // 160-byte rows
constexpr int canvas_rows = 400;

struct Canvas {
    std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(canvas_width) * canvas_rows, 0);
    uint8_t& at(int x, int row) { return colour[size_t(row) * canvas_width + size_t(x)]; }
};

struct Program {
    machine::Vga& vga;
    uint64_t t = 0;

    void out(uint16_t port, uint8_t value) { machine::vga_out(vga, port, value, t++); }
    void out16(uint16_t port, uint16_t value) {
        out(port, uint8_t(value));
        out(uint16_t(port + 1), uint8_t(value >> 8));
    }
    uint8_t read(unsigned offset) { return machine::vga_read(vga, uint16_t(offset), t++); }
    void write(unsigned offset, uint8_t value) { machine::vga_write(vga, uint16_t(offset), value, t++); }

    void plot(int x, int row, uint8_t colour) {
        out16(0x3CE, uint16_t((0x80 >> (x % 8)) << 8 | 0x08));
        const unsigned offset = unsigned(row) * 160 + unsigned(x / 8);
        read(offset);
        write(offset, colour);
    }
};

TEST(VgaDrawing, ProgramOfAllWriteModesShowsTheExpectedPicture) {
    auto vga = make_vga(0x10);
    Program p{*vga, 1000};
    Canvas canvas;

    // 160-byte rows, split after scan line 249.
    p.out16(0x3D4, 0x5013);
    p.out(0x3D4, 0x07);
    const uint8_t old7 = machine::vga_in(*vga, 0x3D5, p.t);
    p.out(0x3D4, 0x09);
    const uint8_t old9 = machine::vga_in(*vga, 0x3D5, p.t);
    p.out16(0x3D4, 0xF918);
    p.out16(0x3D4, uint16_t((old7 & 0xEF) << 8 | 0x07));
    p.out16(0x3D4, uint16_t((old9 & 0xBF) << 8 | 0x09));

    // Write mode 2 (other mode bits kept): a 70x30 rectangle of colour 3 at x 100, row 130, and
    // a diagonal of colours 1..15 through it.
    p.out(0x3CE, 0x05);
    const uint8_t mode = machine::vga_in(*vga, 0x3CF, p.t);
    p.out(0x3CF, uint8_t((mode & 0xFC) | 0x02));
    for (int row = 130; row < 160; ++row) {
        for (int x = 100; x < 170; ++x) {
            p.plot(x, row, 3);
            canvas.at(x, row) = 3;
        }
    }
    for (int i = 0; i < 30; ++i) {
        p.plot(100 + 2 * i, 130 + i, uint8_t(i % 15 + 1));
        canvas.at(100 + 2 * i, 130 + i) = uint8_t(i % 15 + 1);
    }

    // Write mode 3: a glyph of colour 14 at byte 13 (x 104..111), rows 140..147, over the
    // rectangle; background pixels keep their colour.
    const uint8_t glyph[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    p.out16(0x3CE, 0x0305);
    p.out16(0x3CE, 0x0E00);
    p.out16(0x3CE, 0xFF08);
    for (int r = 0; r < 8; ++r) {
        const unsigned offset = unsigned(140 + r) * 160 + 13;
        p.read(offset);
        p.write(offset, glyph[r]);
        for (int b = 0; b < 8; ++b) {
            if (glyph[r] >> (7 - b) & 1) canvas.at(104 + b, 140 + r) = 14;
        }
    }

    // Write mode 0, one plane at a time: a 32x8 picture at byte 30 of rows 200..207 whose pixel
    // (x, y) has colour (x + y) % 16.
    p.out16(0x3CE, 0x0005);
    p.out16(0x3CE, 0x0001);
    for (int plane = 0; plane < 4; ++plane) {
        p.out16(0x3C4, uint16_t((1 << plane) << 8 | 0x02));
        for (int y = 0; y < 8; ++y) {
            for (int byte = 0; byte < 4; ++byte) {
                uint8_t bits = 0;
                for (int b = 0; b < 8; ++b) bits |= uint8_t((((byte * 8 + b + y) % 16) >> plane & 1) << (7 - b));
                p.write(unsigned(200 + y) * 160 + 30 + unsigned(byte), bits);
            }
        }
    }
    p.out16(0x3C4, 0x0F02);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) canvas.at(240 + x, 200 + y) = uint8_t((x + y) % 16);
    }

    // Write mode 1: the rectangle with its glyph copied 40 bytes to the right and down into the
    // panel rows 10..39 (as the copies between slots and stores do).
    p.out16(0x3CE, 0x0105);
    for (int r = 0; r < 30; ++r) {
        for (int b = 0; b < 10; ++b) {
            p.read(unsigned(130 + r) * 160 + 12 + unsigned(b));
            p.write(unsigned(10 + r) * 160 + 52 + unsigned(b), 0);
            for (int x = 0; x < 8; ++x) canvas.at((52 + b) * 8 + x, 10 + r) = canvas.at((12 + b) * 8 + x, 130 + r);
        }
    }

    // Write mode 0 with set/reset: a pointer-like shape of colour 15 at byte 20 of panel rows
    // 50..53, through the bit mask.
    p.out16(0x3CE, 0x0005);
    p.out16(0x3CE, 0x0F00);
    p.out16(0x3CE, 0x0F01);
    const uint8_t shape[4] = {0x80, 0xC0, 0xE0, 0xF0};
    for (int r = 0; r < 4; ++r) {
        p.out16(0x3CE, uint16_t(shape[r] << 8 | 0x08));
        const unsigned offset = unsigned(50 + r) * 160 + 20;
        p.read(offset);
        p.write(offset, 0x55);
        for (int b = 0; b < 8; ++b) {
            if (shape[r] >> (7 - b) & 1) canvas.at(160 + b, 50 + r) = 15;
        }
    }

    // View at 16000 + 8: the upper part starts 8 bytes into row 100.
    const unsigned view = 8;
    p.out16(0x3D4, uint16_t(((16000 + view) & 0xFF00) | 0x0C));
    p.out16(0x3D4, uint16_t(((16000 + view) & 0x00FF) << 8 | 0x0D));

    run_to_frame(*vga, 2);
    const machine::Picture& shown = vga->shown;
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 350);
    auto ega = [](unsigned i) {
        auto c = [&](int lo, int hi) { return uint8_t((i >> lo & 1) * 0x2A + (i >> hi & 1) * 0x15); };
        return dac_rgb(c(2, 5), c(1, 4), c(0, 3));
    };
    const uint8_t attribute_palette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    int differences = 0;
    for (int y = 0; y < 350 && differences < 10; ++y) {
        for (int x = 0; x < 640 && differences < 10; ++x) {
            const uint8_t c = y < 250 ? canvas.at(int(view) * 8 + x, 100 + y) : canvas.at(x, y - 250);
            if (pixel(shown, x, y) != ega(attribute_palette[c])) {
                ADD_FAILURE() << "pixel " << x << "," << y << " should be colour " << int(c) << ", is "
                              << pixel(shown, x, y);
                ++differences;
            }
        }
    }
    // The drawing is really on the screen: the glyph, the blit and the copy.
    EXPECT_EQ(pixel(shown, 104 + 3 - 64, 140 - 100), ega(0x3E));
    EXPECT_EQ(pixel(shown, 240 - 64 + 5, 203 - 100), ega(0x38));
    EXPECT_EQ(pixel(shown, 416 + 4 + 16, 250 + 10 + 10 + 4), ega(3));
}

}  // namespace
}  // namespace vga_test
