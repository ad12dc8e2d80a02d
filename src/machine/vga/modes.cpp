// The BIOS mode set for modes 03h, 10h and 13h: the standard register values of each mode, the
// default DAC contents, video memory cleared.
#include <algorithm>

#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

struct ModeTable {
    uint8_t misc;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t attr[21];
    uint8_t gc[9];
};

// 80x25 text, 9x16 cells, 400 lines.
constexpr ModeTable text_table = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
};

// 640x350, 16 colours in four planes, 350 lines.
constexpr ModeTable planar_table = {
    0xA3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
};

// 320x200, 256 colours, chain-4, each row scanned twice: 400 lines.
constexpr ModeTable chained_table = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
};

// The 64 colours of the EGA: bits 2, 1, 0 add two thirds of red, green, blue; bits 5, 4, 3 one
// third.
void ega_colour(unsigned i, uint8_t out[3]) {
    for (int c = 0; c < 3; ++c) {
        const int shift = 2 - c;
        out[c] = uint8_t((i >> shift & 1) * 0x2A + (i >> (shift + 3) & 1) * 0x15);
    }
}

// 16-colour modes: the EGA colours in entries 0..63, repeated through the rest of the DAC.
void load_ega_dac(Vga& vga) {
    for (unsigned i = 0; i < 256; ++i) ega_colour(i & 0x3F, &vga.dac[i * 3]);
}

// Mode 13h: the 16 colours of the text palette, a 16-step grey ramp, nine wheels of 24 hues
// (three brightnesses, each at three saturations), and black.
void load_256_dac(Vga& vga) {
    static constexpr uint8_t text_entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (unsigned i = 0; i < 16; ++i) ega_colour(text_entries[i], &vga.dac[i * 3]);
    static constexpr uint8_t grey[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                         0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (unsigned i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) vga.dac[(16 + i) * 3 + c] = grey[i];
    }
    // Component levels of each wheel, from the least to the most of a primary.
    static constexpr uint8_t levels[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    };
    // Around the wheel from blue through magenta, red, yellow, green and cyan back to blue.
    static constexpr uint8_t red[24] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr uint8_t green[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
    static constexpr uint8_t blue[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    for (int w = 0; w < 9; ++w) {
        for (int h = 0; h < 24; ++h) {
            uint8_t* e = &vga.dac[size_t(32 + 24 * w + h) * 3];
            e[0] = levels[w][red[h]];
            e[1] = levels[w][green[h]];
            e[2] = levels[w][blue[h]];
        }
    }
    std::fill(vga.dac.begin() + 248 * 3, vga.dac.end(), uint8_t(0));
}

void load_table(Vga& vga, const ModeTable& t) {
    vga.misc_output = t.misc;
    std::copy(std::begin(t.seq), std::end(t.seq), vga.seq.begin());
    std::copy(std::begin(t.crtc), std::end(t.crtc), vga.crtc.begin());
    std::copy(std::begin(t.attr), std::end(t.attr), vga.attr.begin());
    std::copy(std::begin(t.gc), std::end(t.gc), vga.gc.begin());
}

}  // namespace

void vga_set_mode(Vga& vga, uint8_t mode, uint64_t now) {
    vga_catch_up(vga, now);
    vga_changing(vga, now);
    vga_palette_changing(vga, now);
    // Modes other than the three this machine has fall back to text mode, as a BIOS without
    // them leaves a usable screen.
    VideoMode m = VideoMode::text;
    if (mode == 0x10) m = VideoMode::planar16;
    if (mode == 0x13) m = VideoMode::chained256;
    vga.mode = m;

    load_table(vga, m == VideoMode::planar16 ? planar_table : m == VideoMode::chained256 ? chained_table : text_table);
    vga.seq_index = vga.gc_index = vga.crtc_index = 0;
    vga.attr_index = 0x20;  // the palette drives the display
    vga.attr_flipflop_data = false;
    vga.latch = 0;
    vga.dac_mask = 0xFF;
    vga.dac_write_index = vga.dac_read_index = 0;
    vga.dac_write_component = vga.dac_read_component = 0;
    if (m == VideoMode::chained256)
        load_256_dac(vga);
    else
        load_ega_dac(vga);

    // Text mode: a blank (20h) in plane 0 and the attribute 07h in plane 1 of every address.
    vga.planes.fill(m == VideoMode::text ? 0x0720u : 0u);
    vga_derive_access(vga);
    vga_derive_raster(vga);
    vga.status_read = false;
    vga.cursor_row = vga.cursor_column = 0;

    // The new mode shows from the next frame on; the lines of this frame already past stay as
    // they were made (black where the new picture has no lines yet).
    vga.frame_start_address = 0;
    vga.frame_inputs = vga_frame_inputs(vga, vga.frame_start / dots_per_frame);
    vga.start_taken = now >= vga.frame_start + uint64_t(vga.raster.retrace_start) * dots_per_line;
    if (now >= vga.frame_start) {
        const uint64_t in_frame = now - vga.frame_start;
        const uint64_t done = in_frame / dots_per_line + (in_frame % dots_per_line >= vga_display_dots ? 1 : 0);
        vga.lines_drawn = int(std::min<uint64_t>(done, uint64_t(vga_picture_lines(m))));
    }
    if (vga.drawing.width != vga_picture_width(m) || vga.drawing.height != vga_picture_height(m)) {
        // The picture's size changes: the rows already past are black, the rest in the new mode.
        vga_open_drawing(vga);
        std::fill(vga.drawing.pixels.begin(), vga.drawing.pixels.end(), 0);
        const int rows = m == VideoMode::chained256 ? vga.lines_drawn / 2 : vga.lines_drawn;
        if (rows > 0) {
            vga.drawing.palettes.back() = Picture::Palette{};  // black
            vga.palette_open = rows < vga.drawing.height;
            if (vga.palette_open) vga.drawing.palettes.push_back(Picture::Palette{rows, {}});
        }
    }
    vga_schedule(vga);
}

void vga_init(Vga& vga, uint64_t now) {
    vga = Vga{};
    vga.frame_start = now - now % dots_per_frame;
    vga_set_mode(vga, 0x03, now);
    // Before the first frame ends, the picture is the text screen's size, black.
    vga.shown.width = vga.drawing.width;
    vga.shown.height = vga.drawing.height;
    vga.shown.pixels.assign(vga.drawing.pixels.size(), 0);
    vga.shown.palettes.assign(1, Picture::Palette{});
}

}  // namespace machine
