// CPU access to the planes at A000h (the operations themselves are in vga_access.h).
#include "machine/vga_access.h"

namespace machine {

uint8_t vga_read(Vga& vga, uint16_t offset, uint64_t now) { return vga_cpu_read(vga, offset, now); }

void vga_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now) { vga_cpu_write(vga, offset, value, now); }

}  // namespace machine
