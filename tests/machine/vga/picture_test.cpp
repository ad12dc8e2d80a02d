// The picture: start address taken up once a frame, row pitch, the split at line compare, pixel
// values through the attribute controller and the DAC, lines made in step with the beam.
#include "support/vga_fixture.h"

namespace vga_test {
namespace {

// Fills row `row` (pitch bytes a row) with pixel colour `colour` in all 80 shown bytes.
void fill_row(machine::Vga& v, unsigned pitch, unsigned row, unsigned first, unsigned count, uint8_t colour) {
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t o = uint16_t(row * pitch + first + i);
        for (int k = 0; k < 4; ++k) machine::vga_set_plane_byte(v, k, o, (colour >> k & 1) ? 0xFF : 0x00);
    }
}

// What pixel value i shows after the mode 10h mode set: the default attribute palette selects
// one of the 64 EGA colours of the DAC.
Rgb ega(unsigned i) {
    static constexpr uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    const unsigned e = palette[i];
    auto c = [&](int lo, int hi) { return uint8_t((e >> lo & 1) * 0x2A + (e >> hi & 1) * 0x15); };
    return dac_rgb(c(2, 5), c(1, 4), c(0, 3));
}

TEST(VgaPicture, ModeSetGivesPictureSizesAndDefaultColours) {
    struct Case {
        uint8_t mode;
        int width, height;
    };
    for (Case c : {Case{0x10, 640, 350}, Case{0x13, 320, 200}, Case{0x03, 720, 400}}) {
        auto vga = make_vga(c.mode);
        run_to_frame(*vga, 2);
        EXPECT_EQ(vga->shown.width, c.width);
        EXPECT_EQ(vga->shown.height, c.height);
        EXPECT_EQ(vga->shown.pixels.size(), size_t(c.width) * size_t(c.height));
    }
    // Mode 10h: pixel value 6 is brown (palette register 14h), 8..15 the bright colours.
    auto vga = make_vga(0x10);
    fill_row(*vga, 80, 0, 0, 1, 6);
    fill_row(*vga, 80, 0, 1, 1, 9);
    fill_row(*vga, 80, 0, 2, 1, 15);
    run_to_frame(*vga, 1);
    EXPECT_EQ(pixel(vga->shown, 0, 0), dac_rgb(0x2A, 0x15, 0x00));
    EXPECT_EQ(pixel(vga->shown, 8, 0), dac_rgb(0x15, 0x15, 0x3F));
    EXPECT_EQ(pixel(vga->shown, 16, 0), dac_rgb(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(pixel(vga->shown, 24, 0), dac_rgb(0, 0, 0));
}

TEST(VgaPicture, StartAddressPitchAndSplit) {
    auto vga = make_vga(0x10);
    // 160-byte rows, split after scan line 249, view at byte 16000 + 40.
    crtc(*vga, 0x13, 80);
    vga->crtc[0x07] &= uint8_t(~0x10);
    vga->crtc[0x09] &= uint8_t(~0x40);
    crtc(*vga, 0x18, 249);
    start_address(*vga, 16040);
    for (unsigned row = 0; row < 350; ++row) {
        // Each row: bytes 0..39 colour 1, 40..119 colour (row % 14) + 2, 120..159 colour 1.
        fill_row(*vga, 160, row, 0, 40, 1);
        fill_row(*vga, 160, row, 40, 80, uint8_t(row % 14 + 2));
        fill_row(*vga, 160, row, 120, 40, 1);
    }
    run_to_frame(*vga, 2);
    const machine::Picture& p = vga->shown;
    // Scan line y < 250 shows row 100 + y from byte 40; y >= 250 shows row y - 250 from byte 0.
    for (int y : {0, 1, 120, 249}) {
        EXPECT_EQ(pixel(p, 0, y), ega((100 + y) % 14 + 2)) << y;
        EXPECT_EQ(pixel(p, 639, y), ega((100 + y) % 14 + 2)) << y;
    }
    for (int y : {250, 251, 349}) {
        EXPECT_EQ(pixel(p, 0, y), ega(1)) << y;
        EXPECT_EQ(pixel(p, 319, y), ega(1)) << y;
        EXPECT_EQ(pixel(p, 320, y), ega((y - 250) % 14 + 2)) << y;
    }
}

TEST(VgaPicture, LineCompareBitsEightAndNine) {
    auto vga = make_vga(0x10);
    for (unsigned row = 0; row < 350; ++row) fill_row(*vga, 80, row, 0, 80, uint8_t(row % 15 + 1));
    for (int line : {300, 50}) {
        crtc(*vga, 0x18, uint8_t(line));
        crtc(*vga, 0x07, uint8_t((crtc_read(*vga, 0x07) & ~0x10) | (line >> 8 & 1) << 4));
        crtc(*vga, 0x09, uint8_t((crtc_read(*vga, 0x09) & ~0x40) | (line >> 9 & 1) << 6));
        run_to_frame(*vga, vga->frame_start / dots_per_frame + 1);
        EXPECT_EQ(pixel(vga->shown, 0, line), ega(line % 15 + 1)) << line;
        EXPECT_EQ(pixel(vga->shown, 0, line + 1), ega(1)) << line;
        EXPECT_EQ(pixel(vga->shown, 0, line + 2), ega(2)) << line;
    }
}

TEST(VgaPicture, StartAddressWrittenMidFrameShowsFromTheNextFrame) {
    auto vga = make_vga(0x10);
    fill_row(*vga, 80, 0, 0, 80, 4);
    fill_row(*vga, 80, 10, 0, 80, 2);
    run_to_frame(*vga, 3);
    // Frame 3: the start address moves down ten rows while line 100 is shown.
    start_address(*vga, 800, after_line(3, 100) - 300);
    run_to_frame(*vga, 4);
    EXPECT_EQ(pixel(vga->shown, 5, 0), ega(4)) << "frame 3 keeps its start address";
    EXPECT_EQ(pixel(vga->shown, 5, 200), ega(0));
    run_to_frame(*vga, 5);
    EXPECT_EQ(pixel(vga->shown, 5, 0), ega(2)) << "frame 4 starts ten rows down";

    // Written after the retrace of frame 5 began, the address is taken up in frame 6's retrace.
    start_address(*vga, 0, 5 * dots_per_frame + 400 * dots_per_line);
    run_to_frame(*vga, 7);
    EXPECT_EQ(pixel(vga->shown, 5, 0), ega(2));
    run_to_frame(*vga, 8);
    EXPECT_EQ(pixel(vga->shown, 5, 0), ega(4));
}

TEST(VgaPicture, DacChangeMidFrameTearsAtTheBeam) {
    auto vga = make_vga(0x10);
    run_to_frame(*vga, 2);
    // Frame 2: colour 0 turns red just after line 100 was shown.
    dac(*vga, 0, 0x3F, 0, 0, after_line(2, 100));
    run_to_frame(*vga, 3);
    EXPECT_EQ(pixel(vga->shown, 300, 100), dac_rgb(0, 0, 0));
    EXPECT_EQ(pixel(vga->shown, 300, 101), dac_rgb(0x3F, 0, 0));
    EXPECT_EQ(pixel(vga->shown, 300, 349), dac_rgb(0x3F, 0, 0));
    // A change during the vertical blank shows whole in the next frame.
    dac(*vga, 0, 0, 0x3F, 0, 3 * dots_per_frame + 395 * dots_per_line);
    run_to_frame(*vga, 4);
    EXPECT_EQ(pixel(vga->shown, 0, 0), dac_rgb(0x3F, 0, 0));
    run_to_frame(*vga, 5);
    EXPECT_EQ(pixel(vga->shown, 0, 0), dac_rgb(0, 0x3F, 0));
    EXPECT_EQ(pixel(vga->shown, 639, 349), dac_rgb(0, 0x3F, 0));
}

TEST(VgaPicture, VideoMemoryWriteDuringDisplayShowsBelowTheBeamOnly) {
    auto vga = make_vga(0x10);
    run_to_frame(*vga, 1);
    // Write mode 0 through the CPU: rows 0..199 become colour 15 at the time line 99 has passed.
    for (uint16_t o = 0; o < 200 * 80; ++o) machine::vga_write(*vga, o, 0xFF, after_line(1, 99));
    run_to_frame(*vga, 2);
    EXPECT_EQ(pixel(vga->shown, 0, 99), ega(0));
    EXPECT_EQ(pixel(vga->shown, 0, 100), ega(15));
    EXPECT_EQ(pixel(vga->shown, 0, 199), ega(15));
    EXPECT_EQ(pixel(vga->shown, 0, 200), ega(0));
}

TEST(VgaPicture, AttributePaletteColourSelectAndPlaneEnable) {
    auto vga = make_vga(0x10);
    fill_row(*vga, 80, 0, 0, 1, 5);
    run_to_frame(*vga, 1);
    struct Case {
        const char* what;
        uint8_t palette5, mode_control, colour_select, plane_enable;
        uint8_t dac_index;
    };
    const Case cases[] = {
        {"palette register", 0x2B, 0x01, 0x00, 0x0F, 0x2B},
        {"colour select bits 2-3 give P6-P7", 0x2B, 0x01, 0x0C, 0x0F, 0xEB},
        {"mode control bit 7: P4-P5 from colour select", 0x2B, 0x81, 0x0D, 0x0F, 0xDB},
        {"colour plane enable masks the pixel", 0x2B, 0x01, 0x00, 0x0A, 0x00},
    };
    for (uint16_t i = 0; i < 256; ++i)
        dac(*vga, uint8_t(i), uint8_t(i & 0x3F), uint8_t(i >> 2), uint8_t(63 - (i & 0x3F)));
    for (const Case& c : cases) {
        attribute(*vga, 0x05, c.palette5, vga->frame_start);
        attribute(*vga, 0x00, 0x00, vga->frame_start);
        attribute(*vga, 0x10, c.mode_control, vga->frame_start);
        attribute(*vga, 0x14, c.colour_select, vga->frame_start);
        attribute(*vga, 0x12, c.plane_enable, vga->frame_start);
        run_to_frame(*vga, vga->frame_start / dots_per_frame + 1);
        const uint8_t i = c.dac_index;
        EXPECT_EQ(pixel(vga->shown, 3, 0), dac_rgb(uint8_t(i & 0x3F), uint8_t(i >> 2), uint8_t(63 - (i & 0x3F))))
            << c.what;
    }
}

TEST(VgaPicture, PaletteAddressSourceClearBlanksToTheOverscanColour) {
    auto vga = make_vga(0x10);
    fill_row(*vga, 80, 0, 0, 80, 15);
    attribute(*vga, 0x11, 0x04);  // overscan: colour 4
    run_to_frame(*vga, 1);
    machine::vga_in(*vga, 0x3DA, dots_per_frame);
    machine::vga_out(*vga, 0x3C0, 0x01, dots_per_frame);  // index without bit 5
    run_to_frame(*vga, 2);
    EXPECT_EQ(pixel(vga->shown, 0, 0), ega(4));
    machine::vga_out(*vga, 0x3C0, 0x01, 2 * dots_per_frame);  // the data for index 1
    machine::vga_in(*vga, 0x3DA, 2 * dots_per_frame);
    machine::vga_out(*vga, 0x3C0, 0x20, 2 * dots_per_frame);
    run_to_frame(*vga, 3);
    EXPECT_EQ(pixel(vga->shown, 0, 0), ega(15));
}

TEST(VgaPicture, ScreenOffBitShowsBlack) {
    auto vga = make_vga(0x10);
    fill_row(*vga, 80, 0, 0, 80, 15);
    attribute(*vga, 0x11, 0x04);
    seq(*vga, 1, 0x21);
    run_to_frame(*vga, 1);
    EXPECT_EQ(pixel(vga->shown, 0, 0), dac_rgb(0, 0, 0));
    seq(*vga, 1, 0x01, dots_per_frame);
    run_to_frame(*vga, 2);
    EXPECT_EQ(pixel(vga->shown, 0, 0), ega(15));
}

TEST(VgaPicture, Mode13hShowsOffsets0To63999As320x200) {
    auto vga = make_vga(0x13);
    dac(*vga, 200, 1, 2, 3);
    dac(*vga, 201, 10, 20, 30);
    machine::vga_write(*vga, 0, 200, 0);
    machine::vga_write(*vga, 319, 201, 0);
    machine::vga_write(*vga, 320, 201, 0);
    machine::vga_write(*vga, 63999, 200, 0);
    machine::vga_write(*vga, 64000, 201, 0);  // not displayed
    run_to_frame(*vga, 1);
    const machine::Picture& p = vga->shown;
    EXPECT_EQ(pixel(p, 0, 0), dac_rgb(1, 2, 3));
    EXPECT_EQ(pixel(p, 319, 0), dac_rgb(10, 20, 30));
    EXPECT_EQ(pixel(p, 0, 1), dac_rgb(10, 20, 30));
    EXPECT_EQ(pixel(p, 319, 199), dac_rgb(1, 2, 3));
    EXPECT_EQ(pixel(p, 1, 0), dac_rgb(0, 0, 0));
    // The default 256-colour table: grey ramp from 16, a blue-to-red wheel from 32.
    EXPECT_EQ(vga->dac[31 * 3], 0x3F);
    EXPECT_EQ((std::array<uint8_t, 3>{vga->dac[40 * 3], vga->dac[40 * 3 + 1], vga->dac[40 * 3 + 2]}),
              (std::array<uint8_t, 3>{0x3F, 0x00, 0x00}));
    EXPECT_EQ((std::array<uint8_t, 3>{vga->dac[14 * 3], vga->dac[14 * 3 + 1], vga->dac[14 * 3 + 2]}),
              (std::array<uint8_t, 3>{0x3F, 0x3F, 0x15}));
}

TEST(VgaPicture, DacPortsAutoIncrementAndKeepSixBits) {
    auto vga = make_vga(0x13);
    machine::vga_out(*vga, 0x3C8, 254, 0);
    for (uint8_t v : {0xFF, 0x41, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}) machine::vga_out(*vga, 0x3C9, v, 0);
    EXPECT_EQ(vga->dac[254 * 3], 0x3F);
    EXPECT_EQ(vga->dac[254 * 3 + 1], 0x01);
    EXPECT_EQ(vga->dac[255 * 3 + 2], 0x05);
    EXPECT_EQ(vga->dac[0 * 3], 0x06) << "the index wraps to 0";
    machine::vga_out(*vga, 0x3C7, 255, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3C7, 0), 0x03);
    for (uint8_t want : {0x03, 0x04, 0x05, 0x06, 0x07, 0x08}) EXPECT_EQ(machine::vga_in(*vga, 0x3C9, 0), want);
}

TEST(VgaPicture, RegistersReadBack) {
    auto vga = make_vga(0x10);
    EXPECT_EQ(crtc_read(*vga, 0x13), 0x28);
    EXPECT_EQ(crtc_read(*vga, 0x18), 0xFF);
    EXPECT_EQ(crtc_read(*vga, 0x07) & 0x10, 0x10);
    EXPECT_EQ(crtc_read(*vga, 0x09) & 0x40, 0x40);
    EXPECT_EQ(crtc_read(*vga, 0x0C), 0x00);
    crtc(*vga, 0x0C, 0x3E);
    crtc(*vga, 0x0D, 0xD0);
    EXPECT_EQ(crtc_read(*vga, 0x0C), 0x3E);
    EXPECT_EQ(crtc_read(*vga, 0x0D), 0xD0);
    machine::vga_out(*vga, 0x3CE, 0x05, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3CF, 0), 0x00);
    machine::vga_out(*vga, 0x3CE, 0x08, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3CF, 0), 0xFF);
    machine::vga_out(*vga, 0x3C4, 0x02, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3C5, 0), 0x0F);
    machine::vga_out(*vga, 0x3C2, 0xE3, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3CC, 0), 0xE3);
    const uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (uint8_t i = 0; i < 16; ++i) {
        machine::vga_in(*vga, 0x3DA, 0);
        machine::vga_out(*vga, 0x3C0, uint8_t(0x20 | i), 0);
        EXPECT_EQ(machine::vga_in(*vga, 0x3C1, 0), palette[i]) << int(i);
    }
    // The protect bit of register 11h keeps 00h..07h, except the line compare bit of 07h.
    const uint8_t total = crtc_read(*vga, 0x00);
    crtc(*vga, 0x00, 0x12);
    EXPECT_EQ(crtc_read(*vga, 0x00), total);
    crtc(*vga, 0x07, 0x00);
    EXPECT_EQ(crtc_read(*vga, 0x07), 0x0F);
}

}  // namespace
}  // namespace vga_test
