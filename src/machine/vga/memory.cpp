// CPU access to the planes at A000h: what the registers imply for it, worked out at their writes,
// and the VGA's entry points (the operations themselves are in vga_access.h).
#include <algorithm>

#include "machine/vga/vga_access.h"

namespace machine {

namespace {

VgaAccess::Read read_kind(const Vga& vga) {
    if (vga.mode == VideoMode::text) return VgaAccess::Read::none;  // A000h is not decoded
    if (vga.access.chained) return VgaAccess::Read::chained;
    return (vga.gc[5] & 0x08) ? VgaAccess::Read::compare : VgaAccess::Read::map;
}

}  // namespace

void vga_derive_graphics(Vga& vga, uint8_t index) {
    using vga_access::spread_bits;
    VgaAccess& a = vga.access;
    switch (index) {
    case 0:
    case 1: {  // set/reset, enable set/reset
        a.set_reset = spread_bits(vga.gc[0]);
        const uint32_t enabled = spread_bits(vga.gc[1]);
        a.fixed = a.set_reset & enabled;
        a.from_cpu = ~enabled;
        break;
    }
    case 2:
        a.compare = spread_bits(vga.gc[2]);
        break;
    case 3:
        a.rotate = vga.gc[3] & 7;
        a.function = vga.gc[3] >> 3 & 3;
        break;
    case 4:
        a.read_shift = uint8_t(8 * (vga.gc[4] & 3));
        break;
    case 5:
        a.write_mode = vga.gc[5] & 3;
        a.read = read_kind(vga);
        break;
    case 7:
        a.care = spread_bits(vga.gc[7]);
        break;
    case 8:
        a.bit_mask = vga.gc[8];
        a.bit_mask_word = vga_access::every_plane(vga.gc[8]);
        break;
    default:
        break;  // 6, miscellaneous: the memory map, which the machine does not move
    }
}

void vga_derive_access(Vga& vga) {
    VgaAccess& a = vga.access;
    a.chained = (vga.seq[4] & 0x08) != 0;
    a.planes = vga.mode != VideoMode::text ? vga_access::spread_bits(vga.seq[2]) : 0;
    a.read = read_kind(vga);
    for (uint8_t i = 0; i < vga.gc.size(); ++i) vga_derive_graphics(vga, i);
}

namespace {

// The addresses shown by the lines due and not made yet (Vga::due_spans), worked out once a
// scan line: the lines due stay the same until the next one is done.
void find_due_spans(Vga& vga, uint64_t now) {
    const int due = vga_lines_due(vga, now);
    vga.due_until = vga.frame_start + uint64_t(due) * dots_per_line + vga_display_dots;
    const int from = vga.lines_drawn;
    const int split = vga_line_compare(vga);
    const uint32_t pitch = 2u * vga.crtc[0x13];
    vga.due_pitch = pitch;
    // The lines [a, b) starting at `first`, `pitch` apart, show 80 addresses each: line k shows
    // first + k pitch .. + 79 (the rest of a longer row is out of view).
    auto span = [&](uint32_t first, int a, int b) {
        return a >= b ? Vga::DueSpan{} : Vga::DueSpan{first & 0xFFFF, uint32_t(b - a - 1) * pitch + 80};
    };
    const int above = std::min(due, split + 1);  // lines from the start address
    vga.due_spans[0] = span(vga.frame_inputs.start_address + uint32_t(from) * pitch, from, above);
    const int below = std::max(from, split + 1);  // lines from address 0, after the split
    vga.due_spans[1] = span(uint32_t(below - split - 1) * pitch, below, due);
}

// Whether the word at `address` is shown by a scan line that is due by `now` and not made yet:
// only then must the lines due be made before it changes. Mode 10h, where pages are drawn out
// of view while the beam runs; otherwise every address counts as shown.
bool shown_by_lines_due(Vga& vga, uint32_t address, uint64_t now) {
    if (vga.mode != VideoMode::planar16) return true;
    if (now >= vga.due_until) find_due_spans(vga, now);
    for (const Vga::DueSpan& s : vga.due_spans) {
        const uint32_t offset = (address - s.first) & 0xFFFF;
        if (offset < s.length && (vga.due_pitch <= 80 || offset % vga.due_pitch < 80)) return true;
    }
    return false;
}

}  // namespace

void vga_store_changing(Vga& vga, uint32_t address, uint32_t word, uint64_t now) {
    if (shown_by_lines_due(vga, address, now)) vga_catch_up(vga, now);
    vga_changing(vga, now);
    vga.planes[address] = word;
}

uint8_t vga_read(Vga& vga, uint16_t offset, uint64_t) { return vga_cpu_read(vga, offset); }

void vga_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) { vga_cpu_write(vga, offset, value, now); }

}  // namespace machine
