// The machine's core: memory, the clock, interrupt points and hardware interrupt delivery, the
// port bus, the trace, and the calls of machine.h.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "machine/core/machine_core.h"
#include "machine/vga/vga_internal.h"

namespace machine {

void calls::no_machine() {
    std::fputs("vorx machine: the program called the machine with no machine running\n", stderr);
    std::abort();
}

Machine* set_running_machine(Machine* m) {
    Machine* previous = calls::running;
    calls::running = m;
    return previous;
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
    refresh_call_limit(m);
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

}  // namespace

void call_attention(Machine& m, uint64_t target) {
    if (m.close_requested && m.running) throw MachineClosed{};
    pass_time_to(m, target);
    keyboard_due(m);
    irq_due(m);
}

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
    refresh_call_limit(m);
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

}  // namespace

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

void port_write(Machine& m, uint16_t port, uint8_t value) {
    if (vga_port(port)) {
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

}  // namespace machine
