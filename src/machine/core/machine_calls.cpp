// The program's calls of machine.h: each takes its time through call_point (or poll_point, or the
// status port's own way), then does its work on the parts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "machine/core/machine_core.h"
#include "machine/vga/vga_access.h"

namespace machine {

namespace {

// Reading the input status port moves the beam: when the value would repeat the previous read,
// the clock jumps to the moment it changes (or to the keyboard's next byte, so that interrupts
// are still served in time), so a retrace wait costs a few reads. Neither work nor a poll.
uint8_t status_port_read(Machine& m) {
    pass_call_time(m, cost_port);
    Vga& vga = m.vga;
    vga.attr_flipflop_data = false;  // as every read of 3DAh does
    uint8_t value = vga_status_now(vga, m.clock.now);
    if (vga.status_read && value == vga.last_status) {
        const uint64_t target = std::min(vga.status_until, next_keyboard_moment(m));
        if (target > m.clock.now) {
            if (target >= m.clock.next_frame)
                advance_to(m, target);
            else
                m.clock.now = target;
            value = vga_status_now(vga, m.clock.now);
        }
    }
    vga.last_status = value;
    vga.status_read = true;
    return value;
}

// A port access with its trace line (when tracing), out of the common way.
[[gnu::noinline]] uint8_t traced_in(Machine& m, uint16_t port) {
    const uint8_t value = port_in(m, port);
    trace_line(m, "in %X %02X", port, value);
    return value;
}
[[gnu::noinline]] void traced_out(Machine& m, uint16_t port, uint8_t value) {
    trace_line(m, "out %X %02X", port, value);
    port_write(m, port, value);
}
[[gnu::noinline]] void traced_out16(Machine& m, uint16_t port, uint16_t value) {
    trace_line(m, "out %X %04X", port, value);
    port_write(m, port, uint8_t(value));
    port_write(m, uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace

uint8_t in8(uint16_t port) {
    if (port == 0x3DA) return status_port_read(current_machine());
    return program_call(
        cost_port, [port](Machine & m) __attribute__((always_inline)) {
            if (tracing(m)) [[unlikely]]
                return traced_in(m, port);
            return port_in(m, port);
        });
}

void out8(uint16_t port, uint8_t value) {
    program_call(
        cost_port, [ port, value ](Machine & m) __attribute__((always_inline)) {
            if (tracing(m)) [[unlikely]]
                return traced_out(m, port, value);
            port_write(m, port, value);
        });
}

void out16(uint16_t port, uint16_t value) {
    program_call(
        cost_port, [ port, value ](Machine & m) __attribute__((always_inline)) {
            if (tracing(m)) [[unlikely]]
                return traced_out16(m, port, value);
            port_write(m, port, uint8_t(value));
            port_write(m, uint16_t(port + 1), uint8_t(value >> 8));
        });
}

uint8_t video_read(uint16_t offset) {
    return program_call(
        cost_video_access, [offset](Machine & m)
                               __attribute__((always_inline)) { return vga_cpu_read(m.vga, offset); });
}

void video_write(uint16_t offset, uint8_t value) {
    program_call(
        cost_video_access, [ offset, value ](Machine & m)
                               __attribute__((always_inline)) { vga_cpu_write(m.vga, offset, value, m.clock.now); });
}

void video_latch_copy(uint16_t from, uint16_t to, uint16_t count) {
    Machine& m = current_machine();
    uint16_t i = 0;
    while (i < count) {
        m.activity.busy = true;
        // The pairs that end before the clock needs attention: their time and their work alone.
        while (i < count && m.clock.now + 2 * cost_video_access < m.clock.call_limit) {
            m.clock.now += cost_video_access;
            vga_cpu_read(m.vga, uint16_t(from + i));
            m.clock.now += cost_video_access;
            vga_cpu_write(m.vga, uint16_t(to + i), 0, m.clock.now);
            ++i;
        }
        if (i == count) break;
        // A pair that reaches the frame's end or finds something to attend to: the calls' own way.
        video_read(uint16_t(from + i));
        video_write(uint16_t(to + i), 0);
        ++i;
    }
}

uint8_t* memory(FarPtr p) { return linear_pointer(current_machine(), linear(p)); }

FarPtr far_pointer(const void* p) {
    Machine& m = current_machine();
    const uint8_t* byte = static_cast<const uint8_t*>(p);
    const uint8_t* base = m.memory.data();
    if (byte < base || byte >= base + 0x100000) {
        std::fputs("vorx machine: far_pointer of an address outside conventional memory\n", stderr);
        std::abort();
    }
    const uint32_t address = uint32_t(byte - base);
    const uint32_t ds_base = uint32_t(program_data_segment) << 4;
    if (address >= ds_base && address < ds_base + 0x10000)
        return FarPtr{uint16_t(address - ds_base), program_data_segment};
    return FarPtr{uint16_t(address & 15), uint16_t(address >> 4)};
}

uint8_t* data_segment() { return far_bytes(current_machine(), program_data_segment, 0); }

uint16_t data_segment_selector() { return program_data_segment; }

uint8_t read_shared(const uint8_t& byte) {
    poll_point(current_machine(), cost_memory_access);
    return byte;
}

void write_shared(uint8_t& byte, uint8_t value) {
    call_point(current_machine(), cost_memory_access);
    byte = value;
}

uint16_t peek16(uint16_t segment, uint16_t offset) {
    Machine& m = current_machine();
    poll_point(m, cost_memory_access);
    return read_word(m, segment, offset);
}

void poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    Machine& m = current_machine();
    interrupt_point(m, cost_memory_access);
    write_word(m, segment, offset, value);
}

void interrupt(uint8_t number, Registers& regs) {
    Machine& m = current_machine();
    // Calls that only ask for input (the mouse's position and buttons, the BIOS's "is there a
    // key") are polls; everything else is work.
    const bool poll =
        (number == 0x33 && regs.ax == 0x0003) || (number == 0x16 && (regs.ah() == 0x01 || regs.ah() == 0x11));
    if (poll)
        poll_point(m, cost_software_interrupt);
    else
        interrupt_point(m, cost_software_interrupt);
    if (tracing(m))
        trace_line(m, "int %02X AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X", number, regs.ax, regs.bx, regs.cx,
                   regs.dx, regs.si, regs.di);
    const FarPtr vector = read_vector(m, number);
    if (number == 0x09 && vector == bios_keyboard_entry) {
        bios_keyboard_interrupt(m);
    } else if (number == 0x10 && vector == bios_video_entry) {
        bios_video_service(m, regs);
    } else if (number == 0x16 && vector == bios_key_service_entry) {
        bios_key_service(m, regs);
    } else if (number == 0x21 && vector == dos_entry) {
        dos_service(m, regs);
    } else if (number == 0x33 && vector == mouse_entry && m.mouse.present) {
        mouse_service(m, regs);
    } else if (number == 0x66 && vector == player_entry && m.player.present) {
        advance(m, cost_player_call);
        player_interrupt(m, regs);
    } else if (auto routine = procedure_at(m, vector)) {
        call_program_routine(m, routine);
    }
    // Otherwise the vector holds an IRET, nothing, or an address the machine does not know:
    // the call returns with the registers as they were.
}

void disable_interrupts() {
    Machine& m = current_machine();
    interrupt_point(m, cost_flag);
    m.cpu.interrupts_enabled = false;
}

void enable_interrupts() {
    Machine& m = current_machine();
    interrupt_point(m, cost_flag);
    m.cpu.interrupts_enabled = true;
}

FarPtr far_procedure(void (*routine)()) {
    Machine& m = current_machine();
    interrupt_point(m, cost_flag);
    size_t index = 0;
    while (index < m.procedures.size() && m.procedures[index] != routine) ++index;
    if (index == m.procedures.size()) {
        if (m.procedures.size() >= 4095) {
            std::fputs("vorx machine: too many far procedures\n", stderr);
            std::abort();
        }
        m.procedures.push_back(routine);
    }
    return FarPtr{uint16_t((index + 1) * 16), procedure_segment};
}

FarPtr heap_allocate(uint32_t size, FarPtr call_site) {
    Machine& m = current_machine();
    interrupt_point(m, cost_heap);
    const uint64_t rounded = (uint64_t(size) + 7) & ~uint64_t(7);
    const int64_t offset = rounded > heap_size ? -1 : heap_take(m.heap, uint32_t(rounded));
    if (offset < 0) report_runtime_error(m, 203, call_site);
    const uint32_t address = (uint32_t(heap_segment) << 4) + uint32_t(offset);
    return FarPtr{uint16_t(address & 15), uint16_t(address >> 4)};
}

// Giving back what is not a block of the heap (outside it, misaligned, already free) is the
// run-time library's "invalid pointer operation", run-time error 204, reported at the machine's
// own site 1000:0000 since the release names no call site.
void heap_release(FarPtr block, uint32_t size) {
    Machine& m = current_machine();
    interrupt_point(m, cost_heap);
    if (size == 0) return;
    const uint32_t base = uint32_t(heap_segment) << 4;
    const uint32_t address = linear(block);
    const uint64_t rounded = (uint64_t(size) + 7) & ~uint64_t(7);
    if (address < base || rounded > heap_size || !heap_give(m.heap, address - base, uint32_t(rounded)))
        report_runtime_error(m, 204, call_site(0, 0));
}

void set_exit_procedure(void (*procedure)()) { current_machine().exit_procedure = procedure; }

namespace {

// The exit procedure runs once: it is taken away before it is called, so that a run-time error
// or exit inside it ends the program directly.
void run_exit_procedure(Machine& m) {
    if (auto procedure = m.exit_procedure) {
        m.exit_procedure = nullptr;
        procedure();
    }
}

}  // namespace

void exit_program(uint8_t code) {
    Machine& m = current_machine();
    interrupt_point(m, cost_dos_call);
    run_exit_procedure(m);
    throw ProgramEnd{code};
}

// The report goes through DOS standard output, as the run-time library writes it: to the
// console and the screen. The number has at least three digits; the exit code is its low byte,
// DOS's exit codes being bytes.
void report_runtime_error(Machine& m, uint16_t code, FarPtr site) {
    run_exit_procedure(m);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", unsigned(code),
                                unsigned(site.segment), unsigned(site.offset));
    console_output(m, reinterpret_cast<const uint8_t*>(text), size_t(n));
    throw ProgramEnd{code & 0xFF};
}

void runtime_error(uint16_t code, FarPtr site) {
    Machine& m = current_machine();
    interrupt_point(m, cost_dos_call);
    report_runtime_error(m, code, site);
}

}  // namespace machine
