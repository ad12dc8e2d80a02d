// The beam: 449 scan lines of 800 dots a frame in every mode, 640 of them displayed on each of
// the displayed lines. Input status 1 (3DAh), the moments it changes, the start address taken up
// at the start of vertical retrace, and the making of the picture line by line behind the beam.
#include <algorithm>

#include "platform/vga_internal.h"

namespace pc {

namespace {

constexpr int total_lines = int(lines_per_frame);

// 10-bit vertical values of the CRTC with their overflow bits in 07h (and 09h).
int vertical_display_end(const Vga& vga) {
    const uint8_t o = vga.crtc[0x07];
    return vga.crtc[0x12] | (o >> 1 & 1) << 8 | (o >> 6 & 1) << 9;
}

int vertical_retrace_start(const Vga& vga) {
    const uint8_t o = vga.crtc[0x07];
    return vga.crtc[0x10] | (o >> 2 & 1) << 8 | (o >> 7 & 1) << 9;
}

// Time at which scan line `line` of the frame being drawn finishes its displayed dots.
uint64_t line_display_done(const Vga& vga, int line) {
    return vga.frame_start + uint64_t(line) * dots_per_line + vga_display_dots;
}

}  // namespace

int vga_picture_lines(VideoMode mode) { return mode == VideoMode::planar16 ? 350 : 400; }
int vga_picture_width(VideoMode mode) {
    return mode == VideoMode::planar16 ? 640 : mode == VideoMode::chained256 ? 320 : 720;
}
int vga_picture_height(VideoMode mode) {
    return mode == VideoMode::planar16 ? 350 : mode == VideoMode::chained256 ? 200 : 400;
}

VgaRaster vga_raster(const Vga& vga) {
    VgaRaster r{};
    r.display_lines = std::clamp(vertical_display_end(vga) + 1, 1, total_lines);
    r.retrace_start = std::min(vertical_retrace_start(vga), total_lines - 1);
    // Retrace ends on the first line after its start whose low four bits equal the end value.
    int length = (vga.crtc[0x11] - r.retrace_start) & 0x0F;
    if (length == 0) length = 16;
    r.retrace_end = std::min(r.retrace_start + length, total_lines);
    return r;
}

uint8_t vga_status(const Vga& vga, uint64_t now) {
    const VgaRaster r = vga_raster(vga);
    const uint64_t in_frame = now % dots_per_frame;
    const int line = int(in_frame / dots_per_line);
    const int dot = int(in_frame % dots_per_line);
    uint8_t status = 0;
    if (line >= r.display_lines || dot >= vga_display_dots) status |= 0x01;
    if (line >= r.retrace_start && line < r.retrace_end) status |= 0x08;
    return status;
}

uint64_t vga_next_status_change(const Vga& vga, uint64_t now) {
    const VgaRaster r = vga_raster(vga);
    const uint64_t frame = now - now % dots_per_frame;
    const uint64_t in_frame = now - frame;
    const int line = int(in_frame / dots_per_line);
    const int dot = int(in_frame % dots_per_line);
    auto at = [&](int l, int d) { return frame + uint64_t(l) * dots_per_line + uint64_t(d); };

    if (line < r.display_lines) {
        if (dot < vga_display_dots) return at(line, vga_display_dots);
        if (line + 1 < r.display_lines) return at(line + 1, 0);
    }
    // The vertical non-display period: bit 0 stays 1; bit 3 changes at the retrace lines, and
    // display begins again with line 0 of the next frame.
    for (int l : {r.retrace_start, r.retrace_end}) {
        if (l > line && l >= r.display_lines && l < total_lines) return at(l, 0);
    }
    return frame + dots_per_frame;
}

void vga_schedule(Vga& vga) {
    uint64_t due = UINT64_MAX;
    const int lines = std::min(vga_raster(vga).display_lines, vga_picture_lines(vga.mode));
    if (vga.lines_drawn < lines) due = line_display_done(vga, vga.lines_drawn);
    if (!vga.start_taken) {
        due = std::min(due, vga.frame_start + uint64_t(vga_raster(vga).retrace_start) * dots_per_line);
    }
    vga.next_due = due;
}

void vga_catch_up(Vga& vga, uint64_t now) {
    if (now < vga.next_due) return;
    const VgaRaster r = vga_raster(vga);
    const int lines = std::min(r.display_lines, vga_picture_lines(vga.mode));
    while (vga.lines_drawn < lines && line_display_done(vga, vga.lines_drawn) <= now) {
        vga_render_line(vga, vga.lines_drawn);
        ++vga.lines_drawn;
    }
    if (!vga.start_taken && now >= vga.frame_start + uint64_t(r.retrace_start) * dots_per_line) {
        vga.frame_start_address = vga_start_address(vga);
        vga.start_taken = true;
    }
    vga_schedule(vga);
}

void vga_begin_frame(Vga& vga, uint64_t frame_time) {
    // Whatever of the frame is still due happened before this moment.
    const VgaRaster r = vga_raster(vga);
    const int lines = std::min(r.display_lines, vga_picture_lines(vga.mode));
    while (vga.lines_drawn < lines) {
        vga_render_line(vga, vga.lines_drawn);
        ++vga.lines_drawn;
    }
    vga_reset_drawing(vga);
    if (vga.lines_drawn < vga_picture_lines(vga.mode)) vga_blank_lines(vga, vga.lines_drawn);
    if (!vga.start_taken) vga.frame_start_address = vga_start_address(vga);
    std::swap(vga.shown, vga.drawing);
    vga.frame_start = frame_time;
    vga.lines_drawn = 0;
    vga.start_taken = false;
    vga_reset_drawing(vga);
    vga_schedule(vga);
}

}  // namespace pc
