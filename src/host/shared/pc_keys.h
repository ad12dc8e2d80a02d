// The keys of the PC keyboard under names of their own, the one table every host maps its keys
// onto (SDL's scancodes in the window, KeyboardEvent.code in the browser): set-1 make codes, with
// the E0 prefix for the keys the enhanced keyboard added (the separate arrows and editing keys,
// right Ctrl and Alt, keypad Enter and slash, the Windows keys).
//
// Names: the letters a-z and digits 0-9 of the main block; esc minus equals backspace tab
// lbracket rbracket enter lctrl semicolon apostrophe grave lshift backslash comma period slash
// rshift lalt space capslock f1-f12 numlock scrolllock; the keypad's kp0-kp9 kp_multiply
// kp_minus kp_plus kp_period kp_enter kp_divide; rctrl ralt home up pageup left right end down
// pagedown insert delete lgui rgui menu; nonus_backslash (the key beside left shift).
#pragma once

#include <optional>
#include <string_view>

#include "machine/host_interface.h"

namespace host {

std::optional<machine::KeyCode> pc_key_named(std::string_view name);

}  // namespace host
