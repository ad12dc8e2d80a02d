// The keyboard: our own handler for IRQ1 (interrupt vector 9) and the wait for input.
//
// While the magazine is on the graphics screen the BIOS gets no keystrokes. The handler leaves
// each byte that the keyboard controller delivers in last_scan_code and does nothing else with
// it: no buffer, no shift state, no translation, no chaining to the handler it replaced.
#include "program/input/input.h"

#include "machine/machine.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void mask_keyboard_irq();
static void unmask_keyboard_irq();

namespace {

constexpr uint8_t end_of_interrupt = 0x20;
constexpr uint8_t irq1_mask_bit = 0x02;

// Interrupt vector 9 in the vector table at 0000:0000.
constexpr uint16_t vector_segment = 0x0000;
constexpr uint16_t vector9_offset_word = 0x0024;
constexpr uint16_t vector9_segment_word = 0x0026;

}  // namespace

void keyboard_handler() {
    uint8_t byte = machine::in8(port::keyboard_data);
    // Pulse bit 7 of the control port: the keyboard may send its next byte.
    uint8_t control = machine::in8(port::keyboard_control);
    machine::out8(port::keyboard_control, uint8_t(control | 0x80));
    machine::out8(port::keyboard_control, control);
    machine::write_shared(state().last_scan_code, byte);
    machine::out8(port::pic_command, end_of_interrupt);
}

static void mask_keyboard_irq() {
    machine::out8(port::pic_mask, uint8_t(machine::in8(port::pic_mask) | irq1_mask_bit));
}

static void unmask_keyboard_irq() {
    machine::out8(port::pic_mask, uint8_t(machine::in8(port::pic_mask) & ~irq1_mask_bit));
}

void install_keyboard_handler() {
    ProgramState& s = state();
    mask_keyboard_irq();
    s.saved_keyboard_vector[0] = machine::peek16(vector_segment, vector9_offset_word);
    s.saved_keyboard_vector[1] = machine::peek16(vector_segment, vector9_segment_word);
    machine::FarPtr handler = machine::far_procedure(&keyboard_handler);
    // IRQ1 is masked and interrupts are off: nothing can meet a half-written vector.
    machine::disable_interrupts();
    machine::poke16(vector_segment, vector9_offset_word, handler.offset);
    machine::poke16(vector_segment, vector9_segment_word, handler.segment);
    machine::enable_interrupts();
    s.keyboard_installed = 1;
    unmask_keyboard_irq();
}

void remove_keyboard_handler() {
    ProgramState& s = state();
    mask_keyboard_irq();
    machine::disable_interrupts();
    machine::poke16(vector_segment, vector9_offset_word, s.saved_keyboard_vector[0]);
    machine::poke16(vector_segment, vector9_segment_word, s.saved_keyboard_vector[1]);
    machine::enable_interrupts();
    s.keyboard_installed = 0;
    // IRQ1 is left unmasked, whatever the mask bit was before installation.
    unmask_keyboard_irq();
}

uint8_t wait_input(uint16_t scroll_state) {
    ProgramState& s = state();
    // last_scan_code goes through the machine on every test, so the handler can run between
    // two tests; a byte 0 cannot be told from nothing and does not end the wait.
    machine::write_shared(s.last_scan_code, 0);
    while (machine::read_shared(s.last_scan_code) == 0 && s.mouse_click == 0) poll_mouse(scroll_state);
    return machine::read_shared(s.last_scan_code);
}

}  // namespace vorx
