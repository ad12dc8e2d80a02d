// Placeholders until this subsystem lands.
#include "input/input.h"

namespace vorx {

// Every routine has an empty body, so calling one changes nothing and no order of calls matters;
// wait_input returns 0 at once, without blocking, whatever value it is given.
void install_keyboard_handler() {}
void remove_keyboard_handler() {}
void keyboard_handler() {}
void mask_keyboard_irq() {}
void unmask_keyboard_irq() {}
uint8_t wait_input(uint16_t) { return 0; }
void mouse_reset() {}
void mouse_hide() {}
void set_mouse_ranges(uint16_t,  uint16_t,  uint16_t,  uint16_t) {}
void poll_mouse(uint16_t) {}
void build_cursor_shape() {}
void draw_pointer(uint16_t,  uint16_t,  uint16_t) {}
void erase_pointer(uint16_t,  uint16_t,  uint16_t) {}
void move_pointer(uint16_t,  uint16_t,  uint16_t) {}

}  // namespace vorx
