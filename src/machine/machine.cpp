// The machine's core: memory, the clock, interrupt points and hardware interrupt delivery, the
// port bus, the trace, and the calls of machine.h.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "machine/machine_core.h"
#include "machine/vga_access.h"

namespace machine {

namespace {

Machine* g_current = nullptr;
Machine* g_last_made = nullptr;
// The machine the calls go to, kept as the two above change: one load on every call.
Machine* g_target = nullptr;

void retarget() { g_target = g_current ? g_current : g_last_made; }

[[noreturn, gnu::cold]] void no_machine() {
    std::fputs("vorx machine: the program called the machine with no machine made\n", stderr);
    std::abort();
}

}  // namespace

Machine* current_machine_or_null() { return g_target; }

Machine& current_machine() {
    Machine* m = g_target;
    if (!m) [[unlikely]] no_machine();
    return *m;
}

void set_current_machine(Machine* m) {
    g_current = m;
    retarget();
}
void machine_made(Machine* m) {
    g_last_made = m;
    retarget();
}
void machine_gone(Machine* m) {
    if (g_current == m) g_current = nullptr;
    if (g_last_made == m) g_last_made = nullptr;
    retarget();
}

// ---------------------------------------------------------------------------------------------
// Memory.

uint16_t read_word(Machine& m, uint16_t segment, uint16_t offset) {
    uint8_t b[2];
    copy_from_memory(m, segment, offset, b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

void write_word(Machine& m, uint16_t segment, uint16_t offset, uint16_t value) {
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    copy_to_memory(m, segment, offset, b, 2);
}

FarPtr read_vector(Machine& m, uint8_t number) {
    return FarPtr{read_word(m, 0, uint16_t(number * 4)), read_word(m, 0, uint16_t(number * 4 + 2))};
}

void write_vector(Machine& m, uint8_t number, FarPtr address) {
    write_word(m, 0, uint16_t(number * 4), address.offset);
    write_word(m, 0, uint16_t(number * 4 + 2), address.segment);
}

void copy_from_memory(Machine& m, uint16_t segment, uint16_t offset, uint8_t* out, size_t count) {
    const uint32_t base = uint32_t(segment) << 4;
    for (size_t i = 0; i < count; ++i) out[i] = m.memory[base + uint16_t(offset + i)];
}

void copy_to_memory(Machine& m, uint16_t segment, uint16_t offset, const uint8_t* in, size_t count) {
    const uint32_t base = uint32_t(segment) << 4;
    for (size_t i = 0; i < count; ++i) m.memory[base + uint16_t(offset + i)] = in[i];
}

// ---------------------------------------------------------------------------------------------
// Time and frames.

namespace {

void frame_boundary(Machine& m) {
    vga_begin_frame(m.vga, m.clock.now);
    ++m.clock.frame;
    m.clock.next_frame += dots_per_frame;
    m.activity.frame_waiting = !m.activity.busy && m.activity.polls >= idle_poll_threshold;
    m.activity.polls = 0;
    m.activity.busy = false;
    if (tracing(m)) trace_line(m, "frame %llu", static_cast<unsigned long long>(m.clock.frame));
    m.host.frame(m);
    if (m.close_requested && m.running) throw MachineClosed{};
}

}  // namespace

void advance_to(Machine& m, uint64_t target) {
    while (m.clock.next_frame <= target) {
        m.clock.now = m.clock.next_frame;
        frame_boundary(m);
    }
    if (target > m.clock.now) m.clock.now = target;
}

void advance(Machine& m, uint64_t dots) { advance_to(m, m.clock.now + dots); }

namespace {

// The program's calls in short: most of them cross no frame boundary, find no keyboard byte on
// its way and no interrupt requested.
inline void pass_time_to(Machine& m, uint64_t target) {
    if (target >= m.clock.next_frame) {
        advance_to(m, target);
    } else if (target > m.clock.now) {
        m.clock.now = target;
    }
}

inline void keyboard_due(Machine& m) {
    if (m.keyboard.repeating || m.keyboard.queue_count > 0) keyboard_update(m);
}

inline void irq_due(Machine& m) {
    if (m.pic.request & 0x02) deliver_pending_irq(m);
}

inline uint64_t next_keyboard_moment(const Machine& m) {
    if (!m.keyboard.repeating && m.keyboard.queue_count == 0) return std::numeric_limits<uint64_t>::max();
    return next_keyboard_event(m);
}

// The value of 3DAh now, worked out once for each span of time it holds, from the raster worked
// out once for each state of the CRTC.
inline uint8_t status_now(Machine& m) {
    if (m.status_span_crtc != m.vga.crtc_changes) {
        const VgaRaster r = vga_raster(m.vga);
        m.status_raster = {r.display_lines, r.retrace_start, r.retrace_end};
        m.status_span_crtc = m.vga.crtc_changes;
        m.status_span_end = 0;
    }
    if (m.clock.now >= m.status_span_end) {
        const VgaRaster r{m.status_raster[0], m.status_raster[1], m.status_raster[2]};
        m.status_span_value = vga_status_in_raster(m.vga, r, m.clock.now, m.status_span_end);
    }
    return m.status_span_value;
}

// The calls' common path: one test for the frame boundary and one for the keyboard and the
// interrupt controller together; neither has anything to do on nearly every call.
inline void call_point(Machine& m, uint64_t cost) {
    if (m.close_requested && m.running) [[unlikely]] throw MachineClosed{};
    m.activity.busy = true;
    const uint64_t target = m.clock.now + cost;  // never before now
    if (target >= m.clock.next_frame) [[unlikely]] {
        advance_to(m, target);
    } else {
        m.clock.now = target;
    }
    if ((m.keyboard.repeating | (m.keyboard.queue_count != 0) | ((m.pic.request & 0x02) != 0))) [[unlikely]] {
        keyboard_due(m);
        irq_due(m);
    }
}

}  // namespace

void busy_wait_until(Machine& m, uint64_t target) {
    while (m.clock.now < target) {
        uint64_t step = std::min({target, m.clock.next_frame, next_keyboard_event(m)});
        if (step <= m.clock.now) step = m.clock.now + 1;
        advance_to(m, step);
        keyboard_update(m);
        deliver_pending_irq(m);
    }
}

// ---------------------------------------------------------------------------------------------
// Interrupt points and hardware interrupts.

void interrupt_point(Machine& m, uint64_t cost) { call_point(m, cost); }

// A poll that finds the program doing nothing but polling since the frame began (and often
// enough to be sure of it) lets the clock jump to the next moment anything can change: the next
// frame boundary, where the host delivers input, or the keyboard's next byte. Nothing the program
// can observe differs, except that it polls fewer times.
void poll_point(Machine& m, uint64_t cost) {
    if (m.close_requested && m.running) throw MachineClosed{};
    ++m.activity.polls;
    uint64_t target = m.clock.now + cost;
    if (!m.activity.busy && m.activity.polls >= idle_poll_threshold && m.cpu.handler_depth == 0) {
        const uint64_t next = std::min(m.clock.next_frame, next_keyboard_moment(m));
        if (next > target) target = next;
    }
    pass_time_to(m, target);
    keyboard_due(m);
    irq_due(m);
}

void (*procedure_at(const Machine& m, FarPtr address))() {
    if (address.segment != procedure_segment || address.offset % 16 != 0) return nullptr;
    const size_t index = address.offset / 16;
    if (index == 0 || index > m.procedures.size()) return nullptr;
    return m.procedures[index - 1];
}

void call_program_routine(Machine& m, void (*routine)()) {
    const bool saved = m.cpu.interrupts_enabled;
    m.cpu.interrupts_enabled = false;  // the CPU clears IF on entry ...
    ++m.cpu.handler_depth;
    routine();
    --m.cpu.handler_depth;
    m.cpu.interrupts_enabled = saved;  // ... and IRET restores it
}

void deliver_pending_irq(Machine& m) {
    if (!m.cpu.interrupts_enabled) return;
    if (!(m.pic.request & 0x02) || (m.pic.mask & 0x02) || (m.pic.in_service & 0x02)) return;
    m.pic.request &= uint8_t(~0x02);
    m.pic.in_service |= 0x02;
    m.activity.busy = true;
    if (tracing(m)) trace_line(m, "irq 1");
    advance(m, cost_hardware_interrupt);
    const FarPtr vector = read_vector(m, 9);
    if (vector == bios_keyboard_entry) {
        bios_keyboard_interrupt(m);
    } else if (auto routine = procedure_at(m, vector)) {
        call_program_routine(m, routine);
    }
    // Any other vector leads nowhere the machine knows: nothing runs, nothing acknowledges the
    // interrupt controller, and IRQ1 stays in service (the keyboard falls silent), which is the
    // gentlest of the things a PC would do.
}

// ---------------------------------------------------------------------------------------------
// Trace.

bool tracing(const Machine& m) { return m.options.trace != nullptr; }

void trace_line(Machine& m, const char* format, ...) {
    if (!m.options.trace) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m.options.trace, format, args);
    va_end(args);
    std::fputc('\n', m.options.trace);
}

// ---------------------------------------------------------------------------------------------
// Ports.

namespace {

bool vga_port(uint16_t port) { return port >= 0x3C0 && port <= 0x3DF; }

uint8_t port_in(Machine& m, uint16_t port) {
    if (vga_port(port)) return vga_in(m.vga, port, m.clock.now);
    switch (port) {
    case 0x20:
        return m.pic.request;
    case 0x21:
        return m.pic.mask;
    case 0x60:
        return keyboard_read_data(m);
    case 0x61:
        return m.keyboard.port61;
    case 0x64:  // controller status: bit 0 output buffer full, bit 2 self-test passed
        return uint8_t(0x04 | (m.keyboard.output_full ? 0x01 : 0x00));
    default:
        return 0xFF;  // nothing answers: the bus floats high
    }
}

// The port bus, inline on the program's own path (out8, out16).
[[gnu::always_inline]] inline void port_write(Machine& m, uint16_t port, uint8_t value) {
    if (vga_port(port)) {
        vga_catch_up(m.vga, m.clock.now);
        vga_out(m.vga, port, value, m.clock.now);
        return;
    }
    switch (port) {
    case 0x20:
        // Non-specific EOI (20h) or the specific EOI of IRQ1 (61h) end IRQ1's service, the only
        // one the machine models; other commands have nothing to act on.
        if (value == 0x20 || value == 0x61) m.pic.in_service &= uint8_t(~0x02);
        break;
    case 0x21:
        m.pic.mask = value;
        break;
    case 0x61:
        // Bit 7 high then low acknowledges the keyboard (the controller needs nothing more: a
        // read of port 60h already emptied its buffer); every bit is kept as written.
        m.keyboard.port61 = value;
        break;
    default:
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The program's calls.

namespace {

// Whether a call that ends at `target` needs nothing beyond its time: no close asked for, no
// frame boundary reached, no keyboard byte or interrupt request in sight. Such a call is
// call_point without any call out.
inline bool quiet_call(const Machine& m, uint64_t target) {
    return !(m.close_requested && m.running) && target < m.clock.next_frame &&
           !(m.keyboard.repeating | (m.keyboard.queue_count != 0) | ((m.pic.request & 0x02) != 0));
}

}  // namespace

uint8_t in8(uint16_t port) {
    if (port == 0x3DA) {
        // The common read in short, calling nothing: a quiet call inside the span worked out,
        // whose jump (if the value repeats) stays inside the frame. The same as below.
        Machine* q = g_target;
        if (q) [[likely]] {
            const uint64_t target = q->clock.now + cost_port;
            if (quiet_call(*q, target) && q->status_span_crtc == q->vga.crtc_changes && target < q->status_span_end) {
                uint8_t value = q->status_span_value;
                const bool jump = q->status_read && value == q->last_status;
                if (!jump || q->status_span_end < q->clock.next_frame) [[likely]] {
                    if (jump) {
                        // No keyboard byte is due (the call is quiet): the jump is to the span's end.
                        q->clock.now = q->status_span_end;
                        const VgaRaster r{q->status_raster[0], q->status_raster[1], q->status_raster[2]};
                        value = q->status_span_value = vga_status_in_raster(q->vga, r, q->clock.now, q->status_span_end);
                    } else {
                        q->clock.now = target;
                    }
                    q->vga.attr_flipflop_data = false;
                    q->last_status = value;
                    q->status_read = true;
                    return value;
                }
            }
        }
    }
    Machine& m = current_machine();
    if (port == 0x3DA) {
        // Reading the input status port moves the beam: when the value would repeat the previous
        // read, the clock jumps to the moment it changes (or to the keyboard's next byte, so
        // that interrupts are still served in time), so a retrace wait costs a few reads.
        if (m.close_requested && m.running) throw MachineClosed{};
        pass_time_to(m, m.clock.now + cost_port);
        keyboard_due(m);
        irq_due(m);
        m.vga.attr_flipflop_data = false;  // as every read of 3DAh does
        uint8_t value = status_now(m);
        if (m.status_read && value == m.last_status) {
            const uint64_t target = std::min(m.status_span_end, next_keyboard_moment(m));
            if (target > m.clock.now) {
                pass_time_to(m, target);
                value = status_now(m);
            }
        }
        m.last_status = value;
        m.status_read = true;
        return value;
    }
    call_point(m, cost_port);
    const uint8_t value = port_in(m, port);
    if (tracing(m)) trace_line(m, "in %X %02X", port, value);
    return value;
}

uint16_t in16(uint16_t port) {
    Machine& m = current_machine();
    call_point(m, cost_port);
    const uint16_t value = uint16_t(port_in(m, port) | (port_in(m, uint16_t(port + 1)) << 8));
    if (tracing(m)) trace_line(m, "in %X %04X", port, value);
    return value;
}

namespace {

[[gnu::noinline]] void out8_in_full(uint16_t port, uint8_t value) {
    Machine& m = current_machine();
    call_point(m, cost_port);
    if (tracing(m)) trace_line(m, "out %X %02X", port, value);
    port_write(m, port, value);
}

}  // namespace

// The VGA's index registers, graphics controller and DAC, written by the thousand, in short: a
// quiet call, no trace, and no lines due (port_write's catch-up would do nothing).
void out8(uint16_t port, uint8_t value) {
    Machine* m = g_target;
    if (m) [[likely]] {
        const uint64_t target = m->clock.now + cost_port;
        if (quiet_call(*m, target) && !tracing(*m) && target < m->vga.next_due &&
            vga_out_quick(m->vga, port, value, target)) [[likely]] {
            m->activity.busy = true;
            m->clock.now = target;
            return;
        }
    }
    out8_in_full(port, value);
}

void out16(uint16_t port, uint16_t value) {
    Machine& m = current_machine();
    call_point(m, cost_port);
    if (tracing(m)) trace_line(m, "out %X %04X", port, value);
    port_write(m, port, uint8_t(value));
    port_write(m, uint16_t(port + 1), uint8_t(value >> 8));
}

namespace {

[[gnu::noinline]] uint8_t video_read_in_full(uint16_t offset) {
    Machine& m = current_machine();
    call_point(m, cost_video_access);
    return vga_cpu_read(m.vga, offset, m.clock.now);
}

[[gnu::noinline]] void video_write_in_full(uint16_t offset, uint8_t value) {
    Machine& m = current_machine();
    call_point(m, cost_video_access);
    vga_cpu_write(m.vga, offset, value, m.clock.now);  // it makes the lines due first
}

}  // namespace

// The video memory calls, the most frequent of all, take a path that calls nothing (and so
// saves no registers) when the call is quiet and the VGA has no lines due and no frame to turn
// live; every other call goes the full way. Both do the same.
uint8_t video_read(uint16_t offset) {
    Machine* m = g_target;
    if (m) [[likely]] {
        const uint64_t target = m->clock.now + cost_video_access;
        if (quiet_call(*m, target)) [[likely]] {
            m->activity.busy = true;
            m->clock.now = target;
            return vga_cpu_read(m->vga, offset, target);
        }
    }
    return video_read_in_full(offset);
}

void video_write(uint16_t offset, uint8_t value) {
    Machine* m = g_target;
    if (m) [[likely]] {
        const uint64_t target = m->clock.now + cost_video_access;
        if (quiet_call(*m, target) && target < m->vga.next_due && m->vga.making != Vga::Making::copy) [[likely]] {
            m->activity.busy = true;
            m->clock.now = target;
            vga_cpu_write(m->vga, offset, value, target);
            return;
        }
    }
    video_write_in_full(offset, value);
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
    const bool poll = (number == 0x33 && regs.ax == 0x0003) ||
                      (number == 0x16 && (regs.ah() == 0x01 || regs.ah() == 0x11));
    if (poll)
        poll_point(m, cost_software_interrupt);
    else
        interrupt_point(m, cost_software_interrupt);
    if (tracing(m))
        trace_line(m, "int %02X AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X", number, regs.ax,
                   regs.bx, regs.cx, regs.dx, regs.si, regs.di);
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
