// What the parts of the VGA model share among themselves; not for use outside src/machine/vga*
// (and the machine's path to video memory through vga_access.h).
#pragma once

#include "machine/vga.h"

namespace machine {

// Scan-line geometry of the current mode as the CRTC registers give it.
struct VgaRaster {
    int display_lines;   // scan lines 0..display_lines-1 are displayed
    int retrace_start;   // first scan line of vertical retrace
    int retrace_end;     // first scan line after it
};

constexpr int vga_display_dots = 640;  // displayed dots of a scan line, every mode

VgaRaster vga_raster(const Vga& vga);

// vga_status_until with the raster already known (the machine keeps it while the CRTC stands).
inline uint8_t vga_status_in_raster(const Vga& vga, const VgaRaster& r, uint64_t now, uint64_t& next_change) {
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

// 3DAh for the moment `now` (without the flip-flop side effect).
uint8_t vga_status(const Vga& vga, uint64_t now);

// Makes scan line `line` (0..picture lines-1) of `drawing` from the current registers and memory
// for the frame with inputs `frame`.
void vga_render_line(Vga& vga, int line, const Vga::FrameInputs& frame);

// Scan lines of the frame being drawn that the display has shown by `now` (at most the lines
// the picture has).
int vga_lines_due(const Vga& vga, uint64_t now);
// Scan lines the display shows this frame that the picture has.
int vga_lines_shown(const Vga& vga);

// Something the picture shows is about to change at `now` (vga_catch_up(now) has been called):
// counted, and a frame that was the same picture as `shown` until now becomes live.
void vga_start_live(Vga& vga, uint64_t now);
inline void vga_changing(Vga& vga, uint64_t now) {
    ++vga.changes;
    if (vga.making == Vga::Making::copy) vga_start_live(vga, now);
}
// The same for the attribute palette, the DAC and the pel mask: the colour tables are rebuilt.
inline void vga_palette_changing(Vga& vga, uint64_t now) {
    vga_changing(vga, now);
    ++vga.palette_changes;
}

// The writes of ports 3C4h, 3C8h, 3C9h, 3CEh and 3CFh, which call nothing: the index registers,
// the graphics controller (the picture follows the mode, not its shift mode or memory map) and a
// DAC value when no lines are due and no kept frame has to turn live. For any other write it
// returns false, having done nothing: vga_out does it.
inline bool vga_out_quick(Vga& vga, uint16_t port, uint8_t value, uint64_t now) {
    switch (port) {
    case 0x3C4: vga.seq_index = value; return true;
    case 0x3C8:
        vga.dac_write_index = value;
        vga.dac_write_component = 0;
        vga.dac_last_was_read = false;
        return true;
    case 0x3C9: {
        uint8_t& entry = vga.dac[vga.dac_write_index * 3 + vga.dac_write_component];
        if (entry != (value & 0x3F)) {
            if (now >= vga.next_due || vga.making == Vga::Making::copy) return false;
            vga_palette_changing(vga, now);
            entry = value & 0x3F;
        }
        vga.dac_last_was_read = false;
        if (++vga.dac_write_component == 3) {
            vga.dac_write_component = 0;
            ++vga.dac_write_index;
        }
        return true;
    }
    case 0x3CE: vga.gc_index = value; return true;
    case 0x3CF: {
        const uint8_t i = vga.gc_index & 0x0F;
        if (i < vga.gc.size()) vga.gc[i] = value;
        return true;
    }
    default: return false;
    }
}

// The inputs of a frame beyond registers and memory, as they stand now, for frame `number`.
Vga::FrameInputs vga_frame_inputs(const Vga& vga, uint64_t number);
// Whether frames with inputs `a` and `b` show the same picture of the same state.
bool vga_same_frame_inputs(const Vga& vga, const Vga::FrameInputs& a, const Vga::FrameInputs& b);
// How the frame being drawn is made, decided as it begins (or when pictures are wanted again).
void vga_choose_making(Vga& vga);

// Recomputes vga.next_due after the raster state changed.
void vga_schedule(Vga& vga);

// Line compare, the 10-bit value of CRTC 18h with bit 8 in 07h bit 4 and bit 9 in 09h bit 6.
inline int vga_line_compare(const Vga& vga) {
    return vga.crtc[0x18] | (vga.crtc[0x07] >> 4 & 1) << 8 | (vga.crtc[0x09] >> 6 & 1) << 9;
}

inline uint16_t vga_start_address(const Vga& vga) {
    return uint16_t(vga.crtc[0x0C] << 8 | vga.crtc[0x0D]);
}

// Sizes the picture being drawn for the mode (black when its size changes).
void vga_reset_drawing(Vga& vga);

// Scan lines from `from` on that the display did not reach (a shortened display end) are black.
void vga_blank_lines(Vga& vga, int from);

}  // namespace machine
