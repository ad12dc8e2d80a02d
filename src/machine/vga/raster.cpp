// The beam: 449 scan lines of 800 dots a frame in every mode, 640 of them displayed on each of
// the displayed lines. Input status 1 (3DAh), the moments it changes, the start address taken up
// at the start of vertical retrace, and the making of the picture line by line behind the beam.
#include <algorithm>

#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

constexpr int total_lines = int(lines_per_frame);

// 10-bit vertical values of the CRTC with their overflow bits in 07h (and 09h).
int vertical_display_end(const Vga& vga) {
    const uint8_t o = vga.crtc[0x07];
    return vga.crtc[0x12] | (o >> 1 & 1) << 8 | (o >> 6 & 1) << 9;
}

// Line compare, the 10-bit value of CRTC 18h with bit 8 in 07h bit 4 and bit 9 in 09h bit 6.
int line_compare(const Vga& vga) {
    return vga.crtc[0x18] | (vga.crtc[0x07] >> 4 & 1) << 8 | (vga.crtc[0x09] >> 6 & 1) << 9;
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

void vga_derive_raster(Vga& vga) {
    VgaRaster& r = vga.raster;
    r.display_lines = std::clamp(vertical_display_end(vga) + 1, 1, total_lines);
    r.retrace_start = std::min(vertical_retrace_start(vga), total_lines - 1);
    // Retrace ends on the first line after its start whose low four bits equal the end value.
    int length = (vga.crtc[0x11] - r.retrace_start) & 0x0F;
    if (length == 0) length = 16;
    r.retrace_end = std::min(r.retrace_start + length, total_lines);
    r.line_compare = line_compare(vga);
    vga.status_until = 0;
    vga.due_until = 0;
}

uint8_t vga_status_until(const Vga& vga, uint64_t now, uint64_t& next_change) {
    return vga_status_at(vga, now, next_change);
}

uint64_t vga_next_status_change(const Vga& vga, uint64_t now) {
    uint64_t next;
    vga_status_at(vga, now, next);
    return next;
}

int vga_lines_shown(const Vga& vga) { return std::min(vga.raster.display_lines, vga_picture_lines(vga.mode)); }

int vga_lines_due(const Vga& vga, uint64_t now) {
    if (now < vga.frame_start) return 0;
    const uint64_t in_frame = now - vga.frame_start;
    const uint64_t done = in_frame / dots_per_line + (in_frame % dots_per_line >= vga_display_dots ? 1 : 0);
    return int(std::min<uint64_t>(done, uint64_t(vga_lines_shown(vga))));
}

void vga_schedule(Vga& vga) {
    uint64_t due = UINT64_MAX;
    if (!vga.unpictured && vga.lines_drawn < vga_lines_shown(vga)) due = line_display_done(vga, vga.lines_drawn);
    if (!vga.start_taken) {
        due = std::min(due, vga.frame_start + uint64_t(vga.raster.retrace_start) * dots_per_line);
    }
    vga.next_due = due;
}

void vga_take_up_start(Vga& vga, uint64_t now) {
    if (!vga.start_taken && now >= vga.frame_start + uint64_t(vga.raster.retrace_start) * dots_per_line) {
        vga.frame_start_address = vga_start_address(vga);
        vga.start_taken = true;
        vga_schedule(vga);
    }
}

void vga_make_due(Vga& vga, uint64_t now) {
    const int lines = vga.unpictured ? 0 : vga_lines_shown(vga);
    while (vga.lines_drawn < lines && line_display_done(vga, vga.lines_drawn) <= now) {
        vga_render_line(vga, vga.drawing, vga.lines_drawn, vga.frame_inputs);
        ++vga.lines_drawn;
    }
    vga.due_until = 0;  // the lines not made have changed
    vga_take_up_start(vga, now);
    vga_schedule(vga);
}

void vga_begin_frame(Vga& vga, uint64_t frame_time) {
    if (!vga.start_taken) vga.frame_start_address = vga_start_address(vga);
    vga_end_drawing(vga);
    vga.frame_start = frame_time;
    vga.due_until = 0;
    vga.lines_drawn = 0;
    vga.drawing_unmade = vga.unpictured;
    vga.start_taken = false;
    vga.frame_inputs = vga_frame_inputs(vga, frame_time / dots_per_frame);
    vga.changes_at_frame_start = vga.changes;
    vga_open_drawing(vga);
    vga_schedule(vga);
}

void vga_set_frames_pictured(Vga& vga, bool pictured) {
    vga.unpictured = !pictured;
    // The lines that went unmade can still be made as they were due while nothing they show
    // has changed since the frame began (so always at its boundary).
    if (vga.unpictured)
        vga.drawing_unmade = true;
    else if (vga.changes == vga.changes_at_frame_start)
        vga.drawing_unmade = false;
    vga.due_until = 0;
    vga_schedule(vga);
}

}  // namespace machine
