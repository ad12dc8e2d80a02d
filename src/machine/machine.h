// The PC as the program sees it: ports, video memory at A000h, conventional memory, software
// interrupts, interrupt enable, the run-time library's heap and the ways a program ends.
//
// Every call below (except memory(), far_pointer(), data_segment(), data_segment_selector() and
// set_exit_procedure(), which are plain address arithmetic or bookkeeping, like a CPU's own memory
// access) is an interrupt point: virtual time passes, a pending IRQ1 is
// delivered through the vector table when interrupts are enabled, and the host may get control
// at a frame boundary. A call may not return: when the host closes the machine, or the program
// ends, it unwinds the program with an exception that only machine::run() catches. The program
// therefore keeps no resource that needs a destructor across these calls.
//
// The program's global state lives in conventional memory, in the data segment that
// data_segment() returns, so that DS:DX style addresses of its buffers are real addresses.
#pragma once

#include <cstdint>

namespace machine {

struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

inline uint32_t linear(FarPtr p) { return (uint32_t(p.segment) << 4) + p.offset; }

// Registers handed to and returned from a software interrupt. carry is CF on return, zero is ZF
// (int 16h AH = 01h: set when no key is waiting).
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;
    bool zero = false;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
};

// Port I/O. A 16-bit write to an index port (3C4h, 3CEh, 3D4h) writes the low byte to the index
// port and the high byte to the data port after it, as the adapter's 16-bit bus cycle does.
uint8_t in8(uint16_t port);
void out8(uint16_t port, uint8_t value);
void out16(uint16_t port, uint16_t value);

// One CPU byte access to video memory at A000:offset, through the adapter's read and write logic
// (latches, write modes, map mask, bit mask; chain-4 in mode 13h).
uint8_t video_read(uint16_t offset);
void video_write(uint16_t offset, uint8_t value);
// A copy inside video memory as a string loop does it: for i = 0 .. count-1 in turn,
// video_read(from + i) then video_write(to + i, 0) (in write mode 1 the latches the read loaded
// are stored). The same as those calls in every way: their time, the frames they cross and the
// interrupts delivered between them.
void video_latch_copy(uint16_t from, uint16_t to, uint16_t count);

// Conventional memory (the first MiB). memory() gives the host address of a far address;
// far_pointer() gives the far address of a byte of conventional memory: DS-relative when it lies
// in the program's data segment, otherwise normalised (offset 0..15). A pointer outside
// conventional memory is a programming error and aborts.
uint8_t* memory(FarPtr p);
FarPtr far_pointer(const void* p);

// The program's data segment: 65536 bytes of conventional memory, zero when the machine starts.
uint8_t* data_segment();
uint16_t data_segment_selector();

// Memory shared with an interrupt handler, read and written through the machine: an interrupt
// point, so a loop that only waits on such a byte can still be interrupted.
uint8_t read_shared(const uint8_t& byte);
void write_shared(uint8_t& byte, uint8_t value);

// Word access to conventional memory through the machine (the vector table at 0000:0000).
uint16_t peek16(uint16_t segment, uint16_t offset);
void poke16(uint16_t segment, uint16_t offset, uint16_t value);

// INT n. BIOS 10h and 16h, DOS 21h, mouse 33h, module player 66h.
void interrupt(uint8_t number, Registers& regs);

// CLI and STI.
void disable_interrupts();
void enable_interrupts();

// The far address under which a routine of the program can stand in the vector table. When a
// hardware interrupt finds that address in its vector, the machine calls the routine, with
// interrupts disabled, as the CPU would; the routine acknowledges the interrupt controller itself.
FarPtr far_procedure(void (*routine)());

// The run-time library's heap: 120,000 bytes. A request that does not fit is run-time error 203
// at call_site. Blocks are rounded up to 8 bytes, like the run-time library's allocator.
FarPtr heap_allocate(uint32_t size, FarPtr call_site);
void heap_release(FarPtr block, uint32_t size);

// The program's exit procedure: called once on every way out that the program takes (normal
// end, run-time error), before the machine makes its own report, so the program can give back
// what it holds. Not called when the host closes the machine.
void set_exit_procedure(void (*procedure)());

// Program end with an exit code (INT 21h, AH = 4Ch).
[[noreturn]] void exit_program(uint8_t code);

// Run-time error: "Runtime error NNN at SSSS:OOOO." on standard output, exit code NNN.
// SSSS:OOOO names the call site: segment = the subsystem's code segment, offset = the site's
// number within it (see call_site()).
[[noreturn]] void runtime_error(uint16_t code, FarPtr call_site);

// The call-site address used in run-time error reports: segment 0x1000 + subsystem, offset site.
constexpr FarPtr call_site(uint16_t subsystem, uint16_t site) { return FarPtr{site, uint16_t(0x1000 + subsystem)}; }

}  // namespace machine
