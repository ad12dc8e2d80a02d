// The mouse driver (int 33h): functions 0 reset, 1 show, 2 hide, 3 position and buttons,
// 4 set position, 7 and 8 ranges. The driver's position follows the host pointer: a pointer at
// pixel x, scan line y of the 640x350 picture puts the driver at (x, y + 100), clamped to the
// ranges, so that a program that takes the driver's y as a virtual row 100 + scan line finds
// its own pointer under the host's.
#include <algorithm>

#include "machine/core/machine_core.h"

namespace machine {

namespace {

void clamp_position(Mouse& mouse) {
    mouse.x = std::clamp(mouse.x, mouse.min_x, mouse.max_x);
    mouse.y = std::clamp(mouse.y, mouse.min_y, mouse.max_y);
}

// The host pointer's place, when known, is where the driver's pointer is (within the ranges).
void follow_host(Mouse& mouse) {
    if (mouse.host_known) {
        mouse.x = mouse.host_x;
        mouse.y = mouse.host_y;
    }
    clamp_position(mouse);
}

}  // namespace

void mouse_host_move(Machine& m, int x, int scan_line) {
    Mouse& mouse = m.mouse;
    mouse.host_known = true;
    mouse.host_x = x;
    mouse.host_y = scan_line + 100;
    follow_host(mouse);
}

void mouse_host_button(Machine& m, int button, bool down) {
    if (button < 0 || button > 1) return;
    const uint16_t bit = uint16_t(1u << button);
    if (down)
        m.mouse.buttons |= bit;
    else
        m.mouse.buttons &= uint16_t(~bit);
}

void mouse_service(Machine& m, Registers& r) {
    Mouse& mouse = m.mouse;
    advance(m, cost_mouse_call);
    switch (r.ax) {
    case 0x0000: {
        // Reset: ranges of the current mode's screen, pointer hidden, position in the centre.
        mouse.min_x = 0;
        mouse.max_x = 639;
        mouse.min_y = 0;
        mouse.max_y = m.vga.mode == VideoMode::planar16 ? 349 : 199;
        mouse.hide_count = 1;
        mouse.x = (mouse.min_x + mouse.max_x + 1) / 2;
        mouse.y = (mouse.min_y + mouse.max_y + 1) / 2;
        mouse.host_known = false;  // until the host pointer moves again
        r.ax = 0xFFFF;
        r.bx = 2;
        break;
    }
    case 0x0001:
        if (mouse.hide_count > 0) --mouse.hide_count;
        break;
    case 0x0002:
        ++mouse.hide_count;
        break;
    case 0x0003:
        r.bx = mouse.buttons;
        r.cx = uint16_t(mouse.x);
        r.dx = uint16_t(mouse.y);
        break;
    case 0x0004:
        mouse.x = int16_t(r.cx);
        mouse.y = int16_t(r.dx);
        mouse.host_known = false;
        clamp_position(mouse);
        break;
    case 0x0007:
    case 0x0008: {
        int low = int16_t(r.cx), high = int16_t(r.dx);
        if (low > high) std::swap(low, high);
        if (r.ax == 0x0007) {
            mouse.min_x = low;
            mouse.max_x = high;
        } else {
            mouse.min_y = low;
            mouse.max_y = high;
        }
        follow_host(mouse);
        break;
    }
    default:
        break;  // functions the program does not use: nothing happens
    }
}

}  // namespace machine
