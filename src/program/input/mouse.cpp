// The mouse driver (interrupt 33h), only ever polled. Without a driver (mouse_present not -1)
// the mouse does not exist for the program: polls leave mouse_click at 0 and draw nothing.
#include "program/input/input.h"

#include "machine/machine.h"
#include "program/page_geometry.h"
#include "program/state.h"

namespace vorx {

namespace {

constexpr uint8_t mouse_interrupt = 0x33;

enum MouseFunction : uint16_t {
    reset_driver = 0,
    hide_pointer = 2,
    get_position_and_buttons = 3,
    set_horizontal_range = 7,
    set_vertical_range = 8,
};

// Every driver call starts from cleared registers, so that the registers handed to the driver
// are the same from call to call.
machine::Registers mouse_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    machine::Registers regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    machine::interrupt(mouse_interrupt, regs);
    return regs;
}

}  // namespace

void mouse_reset() { state().mouse_present = int16_t(mouse_call(reset_driver).ax); }

void mouse_hide() { mouse_call(hide_pointer); }

void set_mouse_ranges(uint16_t min_x, uint16_t min_y, uint16_t max_x, uint16_t max_y) {
    mouse_call(set_horizontal_range, min_x, max_x);
    mouse_call(set_vertical_range, min_y, max_y);
}

void poll_mouse(uint16_t scroll_state) {
    ProgramState& s = state();
    if (s.mouse_present != -1) {
        s.mouse_click = 0;
        return;
    }
    // Four readings, each a call of its own. The buttons report their state at the moment of
    // the call, so a held button sets mouse_click on every poll; only the callers clear it.
    s.mouse_column = uint16_t(mouse_call(get_position_and_buttons).cx >> 3);
    s.mouse_row = mouse_call(get_position_and_buttons).dx;
    if (s.mouse_column != s.pointer_column || s.mouse_row != s.pointer_row)
        move_pointer(s.mouse_column, s.mouse_row, uint16_t(slot_bytes * scroll_state));
    if (mouse_call(get_position_and_buttons).bx & 1) s.mouse_click = 1;
    if (mouse_call(get_position_and_buttons).bx & 2) s.mouse_click = 2;  // right wins over left
}

}  // namespace vorx
