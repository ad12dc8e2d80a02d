// The register files behind ports 3C0h..3DFh: attribute controller with its index/data
// flip-flop, misc output, sequencer, DAC, graphics controller, CRTC and input status 1.
#include "machine/vga/vga_internal.h"

namespace machine {

namespace {

// The value a CRTC register holds after `value` is written to it. Protect bit (11h bit 7):
// registers 00h..07h are read-only, except the line compare bit 8 in 07h bit 4, as on the VGA.
uint8_t crtc_written(const Vga& vga, uint8_t index, uint8_t value) {
    if ((vga.crtc[0x11] & 0x80) && index <= 7) {
        if (index == 7) return uint8_t((vga.crtc[7] & ~0x10) | (value & 0x10));
        return vga.crtc[index];
    }
    return value;
}

// The start address reaches the picture only as it is taken up for a frame, and the cursor
// location registers not at all (the cursor is drawn where the BIOS keeps it).
bool crtc_shown(uint8_t index) { return index < 0x0C || index > 0x0F; }

// The vertical registers the raster comes from: overflow, maximum scan line (line compare's bit
// 9), retrace start and end, display end, line compare.
bool crtc_vertical(uint8_t index) {
    return index == 0x07 || index == 0x09 || (index >= 0x10 && index <= 0x12) || index == 0x18;
}

// The rarer register writes (CRTC, attribute, sequencer) are calls of their own, so that the
// dispatch in vga_out, which the DAC and graphics controller writes pass, stays small.
//
// The lines already due are made with the old value first; the start address is taken up from
// the old one when its moment has passed.
[[gnu::noinline]] void crtc_write(Vga& vga, uint8_t index, uint8_t value, uint64_t now) {
    if (index >= vga.crtc.size()) return;
    const uint8_t v = crtc_written(vga, index, value);
    if (v == vga.crtc[index]) return;
    if (crtc_shown(index)) {
        vga_catch_up(vga, now);
        vga_changing(vga, now);
    } else {
        vga_take_up_start(vga, now);
    }
    vga.crtc[index] = v;
    vga.due_until = 0;  // the pitch, the split: the addresses the lines due show
    if (crtc_vertical(index)) vga_derive_raster(vga);
    vga_schedule(vga);  // display end and retrace lines may have moved
}

// A change of the attribute palette, the DAC or the pel mask: the rows the beam has passed keep
// the colours of before.
void palette_change(Vga& vga, uint64_t now) { vga_palette_changing(vga, now); }

// A change of what the indices show: the lines due are made with the old state first.
void index_change(Vga& vga, uint64_t now) {
    vga_catch_up(vga, now);
    vga_changing(vga, now);
}

void dac_write(Vga& vga, uint8_t value, uint64_t now) {
    uint8_t& entry = vga.dac[vga.dac_write_index * 3 + vga.dac_write_component];
    if (entry != (value & 0x3F)) {
        palette_change(vga, now);
        entry = value & 0x3F;
    }
    vga.dac_last_was_read = false;
    if (++vga.dac_write_component == 3) {
        vga.dac_write_component = 0;
        ++vga.dac_write_index;
    }
}

[[gnu::noinline]] void attribute_write(Vga& vga, uint8_t value, uint64_t now) {
    if (!vga.attr_flipflop_data) {
        if ((vga.attr_index ^ value) & 0x20) palette_change(vga, now);  // the palette address source
        vga.attr_index = value & 0x3F;
    } else {
        // Palette registers are taken whatever the palette address source; a program that
        // wants a clean change clears the bit first, as the VGA documentation asks.
        const uint8_t i = vga.attr_index & 0x1F;
        if (i < vga.attr.size() && vga.attr[i] != value) {
            palette_change(vga, now);
            if (i == 0x10) index_change(vga, now);  // mode control: blinking, line graphics
            vga.attr[i] = value;
        }
    }
    vga.attr_flipflop_data = !vga.attr_flipflop_data;
}

// The map mask changes how the CPU reaches memory, not what is shown; clocking mode (the screen
// off) changes the colours, and the other registers are counted as changes of what is shown.
[[gnu::noinline]] void sequencer_write(Vga& vga, uint8_t value, uint64_t now) {
    const uint8_t i = vga.seq_index & 0x07;
    if (i >= 5 || vga.seq[i] == value) return;
    if (i == 1) palette_change(vga, now);
    if (i != 2) index_change(vga, now);
    vga.seq[i] = value;
    if (i == 2 || i == 4) vga_derive_access(vga);
}

// The picture follows the mode, not the graphics controller's shift mode or memory map.
void graphics_write(Vga& vga, uint8_t value) {
    const uint8_t i = vga.gc_index & 0x0F;
    if (i >= vga.gc.size() || vga.gc[i] == value) return;
    vga.gc[i] = value;
    vga_derive_graphics(vga, i);
}

}  // namespace

uint8_t vga_in(Vga& vga, uint16_t port, uint64_t now) {
    switch (port) {
    case 0x3C0:
        return vga.attr_index;
    case 0x3C1: {
        uint8_t i = vga.attr_index & 0x1F;
        return i < vga.attr.size() ? vga.attr[i] : 0x00;
    }
    case 0x3C2:
        return 0x00;  // input status 0: no switch sense, no CRT interrupt
    case 0x3C4:
        return vga.seq_index;
    case 0x3C5: {
        uint8_t i = vga.seq_index & 0x07;
        return i < 5 ? vga.seq[i] : 0xFF;
    }
    case 0x3C6:
        return vga.dac_mask;
    case 0x3C7:
        return vga.dac_last_was_read ? 0x03 : 0x00;
    case 0x3C8:
        return vga.dac_write_index;
    case 0x3C9: {
        uint8_t v = vga.dac[vga.dac_read_index * 3 + vga.dac_read_component];
        vga.dac_last_was_read = true;
        if (++vga.dac_read_component == 3) {
            vga.dac_read_component = 0;
            ++vga.dac_read_index;
        }
        return v;
    }
    case 0x3CA:
        return 0x00;  // feature control
    case 0x3CC:
        return vga.misc_output;
    case 0x3CE:
        return vga.gc_index;
    case 0x3CF: {
        uint8_t i = vga.gc_index & 0x0F;
        return i < vga.gc.size() ? vga.gc[i] : 0xFF;
    }
    case 0x3D4:
        return vga.crtc_index;
    case 0x3D5:
        return vga.crtc_index < vga.crtc.size() ? vga.crtc[vga.crtc_index] : 0xFF;
    case 0x3DA: {
        // The machine's own reads go through vga_status_now, which keeps the value for its
        // span; this answers for any moment.
        vga.attr_flipflop_data = false;
        uint64_t next;
        return vga_status_at(vga, now, next);
    }
    default:
        return 0xFF;
    }
}

void vga_out(Vga& vga, uint16_t port, uint8_t value, uint64_t now) {
    switch (port) {
    case 0x3C0:
        attribute_write(vga, value, now);
        break;
    case 0x3C2:
        // The clocks and sync polarities it selects are those the mode set chose; the picture
        // does not depend on it.
        vga.misc_output = value;
        break;
    case 0x3C4:
        vga.seq_index = value;
        break;
    case 0x3C5:
        sequencer_write(vga, value, now);
        break;
    case 0x3C6:
        if (vga.dac_mask != value) {
            palette_change(vga, now);
            vga.dac_mask = value;
        }
        break;
    case 0x3C7:
        vga.dac_read_index = value;
        vga.dac_read_component = 0;
        vga.dac_last_was_read = true;
        break;
    case 0x3C8:
        vga.dac_write_index = value;
        vga.dac_write_component = 0;
        vga.dac_last_was_read = false;
        break;
    case 0x3C9:
        dac_write(vga, value, now);
        break;
    case 0x3CE:
        vga.gc_index = value;
        break;
    case 0x3CF:
        graphics_write(vga, value);
        break;
    case 0x3D4:
        vga.crtc_index = value;
        break;
    case 0x3D5:
        crtc_write(vga, vga.crtc_index, value, now);
        break;
    default:
        break;
    }
}

}  // namespace machine
