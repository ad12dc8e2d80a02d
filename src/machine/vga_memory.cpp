// CPU access to the planes at A000h: what the registers imply for it, worked out at their writes,
// and the VGA's entry points (the operations themselves are in vga_access.h).
#include "machine/vga_access.h"

namespace machine {

void vga_derive_access(Vga& vga) {
    using vga_access::spread_bits;
    VgaAccess& a = vga.access;
    const bool decoded = vga.mode != VideoMode::text;  // A000h is not decoded in text mode
    a.chained = (vga.seq[4] & 0x08) != 0;
    a.planes = decoded ? spread_bits(vga.seq[2]) : 0;
    if (!decoded)
        a.read = VgaAccess::Read::none;
    else if (a.chained)
        a.read = VgaAccess::Read::chained;
    else
        a.read = (vga.gc[5] & 0x08) ? VgaAccess::Read::compare : VgaAccess::Read::map;
    a.read_shift = uint8_t(8 * (vga.gc[4] & 3));
    a.compare = spread_bits(vga.gc[2]);
    a.care = spread_bits(vga.gc[7]);
    a.write_mode = vga.gc[5] & 3;
    a.rotate = vga.gc[3] & 7;
    a.function = vga.gc[3] >> 3 & 3;
    a.set_reset = spread_bits(vga.gc[0]);
    const uint32_t enabled = spread_bits(vga.gc[1]);
    a.fixed = a.set_reset & enabled;
    a.from_cpu = ~enabled;
    a.bit_mask = vga.gc[8];
    a.bit_mask_word = vga_access::every_plane(vga.gc[8]);
}

void vga_store_changing(Vga& vga, uint32_t address, uint32_t word, uint64_t now) {
    vga_catch_up(vga, now);
    vga_changing(vga, now);
    vga.planes[address] = word;
}

uint8_t vga_read(Vga& vga, uint16_t offset, uint64_t) { return vga_cpu_read(vga, offset); }

void vga_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) { vga_cpu_write(vga, offset, value, now); }

}  // namespace machine
