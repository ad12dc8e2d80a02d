// What the parts of the VGA model share among themselves; not for use outside src/machine/vga/ (and the BIOS teletype, which draws through it)
// (and the machine's path to video memory through vga_access.h).
#pragma once

#include "machine/vga/vga.h"

namespace machine {

constexpr int vga_display_dots = 640;  // displayed dots of a scan line, every mode

// Works out vga.raster from the CRTC's vertical registers (at their writes and mode sets); the
// status port's value is worked out anew.
void vga_derive_raster(Vga& vga);
// Works out vga.access from the mode, the sequencer and the graphics controller (at mode sets
// and sequencer writes), or what graphics controller register `index` implies (at its writes).
void vga_derive_access(Vga& vga);
void vga_derive_graphics(Vga& vga, uint8_t index);

// The value of 3DAh at `now` and, in `next_change`, the next moment it changes.
inline uint8_t vga_status_at(const Vga& vga, uint64_t now, uint64_t& next_change) {
    const VgaRaster& r = vga.raster;
    constexpr int total_lines = int(lines_per_frame);
    // Nearly always `now` falls in the frame being drawn.
    const uint64_t frame = now - vga.frame_start < dots_per_frame ? vga.frame_start : now - now % dots_per_frame;
    const uint32_t in_frame = uint32_t(now - frame);
    const int line = int(in_frame / uint32_t(dots_per_line));
    const int dot = int(in_frame % uint32_t(dots_per_line));
    auto at = [&](int l, int d) { return frame + uint64_t(l) * dots_per_line + uint64_t(d); };

    uint8_t status = 0;
    if (line >= r.display_lines || dot >= vga_display_dots) status |= 0x01;
    if (line >= r.retrace_start && line < r.retrace_end) status |= 0x08;

    if (line < r.display_lines) {
        if (dot < vga_display_dots) {
            next_change = at(line, vga_display_dots);
            return status;
        }
        if (line + 1 < r.display_lines) {
            next_change = at(line + 1, 0);
            return status;
        }
    }
    // The vertical non-display period: bit 0 stays 1; bit 3 changes at the retrace lines, and
    // display begins again with line 0 of the next frame.
    next_change = frame + dots_per_frame;
    for (int l : {r.retrace_start, r.retrace_end}) {
        if (l > line && l >= r.display_lines && l < total_lines) {
            next_change = at(l, 0);
            break;
        }
    }
    return status;
}

// Scan lines of the picture for the mode: 350 in mode 10h, 400 otherwise.
int vga_picture_lines(VideoMode mode);
int vga_picture_width(VideoMode mode);
int vga_picture_height(VideoMode mode);

// The value of 3DAh now (without the flip-flop side effect), worked out once for each span of
// time it holds.
inline uint8_t vga_status_now(Vga& vga, uint64_t now) {
    if (now >= vga.status_until) vga.status = vga_status_at(vga, now, vga.status_until);
    return vga.status;
}

// Makes scan line `line` (0..picture lines-1) of `into` from the current registers and memory
// for the frame with inputs `frame`: colour indices (mode 13h makes row r from line 2r + 1).
void vga_render_line(Vga& vga, Picture& into, int line, const Vga::FrameInputs& frame);

// Scan lines of the frame being drawn that the display has shown by `now` (at most the lines
// the picture has).
int vga_lines_due(const Vga& vga, uint64_t now);
// Scan lines the display shows this frame that the picture has.
int vga_lines_shown(const Vga& vga);

// Something the indices show is about to change at `now` (vga_catch_up(now) has been called).
inline void vga_changing(Vga& vga, uint64_t) { ++vga.changes; }
// The colours are about to change at `now`: the rows the beam has passed keep the palette of
// before (vga_note_palette); no line needs making.
void vga_note_palette(Vga& vga, uint64_t now);
inline void vga_palette_changing(Vga& vga, uint64_t now) {
    vga_note_palette(vga, now);
    ++vga.palette_changes;
}

// The inputs of a frame beyond registers and memory, as they stand now, for frame `number`.
Vga::FrameInputs vga_frame_inputs(const Vga& vga, uint64_t number);
// Whether frames with inputs `a` and `b` show the same picture of the same state.
bool vga_same_frame_inputs(const Vga& vga, const Vga::FrameInputs& a, const Vga::FrameInputs& b);
// Starts `drawing` afresh for the mode: sized, its first palette open at row 0.
void vga_open_drawing(Vga& vga);
// The frame being drawn ends (at its boundary): its palettes closed, then pending or not.
void vga_end_drawing(Vga& vga);

// Takes up the start address for the frame when the retrace has begun by `now`.
void vga_take_up_start(Vga& vga, uint64_t now);

// Recomputes vga.next_due after the raster state changed.
void vga_schedule(Vga& vga);

// Line compare (worked out by vga_derive_raster).
inline int vga_line_compare(const Vga& vga) { return vga.raster.line_compare; }

inline uint16_t vga_start_address(const Vga& vga) { return uint16_t(vga.crtc[0x0C] << 8 | vga.crtc[0x0D]); }

}  // namespace machine
