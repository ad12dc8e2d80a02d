// Keys of the PC keyboard as the hosts name them: the script's key names, and the characters that
// `type` can produce on the US layout.
#pragma once

#include <optional>
#include <string_view>

#include "machine/host_interface.h"

namespace host {

// The left shift key (make code 2Ah).
constexpr machine::KeyCode left_shift{0x2A, false};

// A script key name: esc enter space up down left right (the separate arrow keys, with the E0
// prefix), kp2 kp4 kp6 kp8 (the keypad's arrows, without it), a-z, 0-9, shift.
std::optional<machine::KeyCode> key_by_name(std::string_view name);

// The key that types a printable ASCII character on the US layout, and whether shift is held for
// it. Nothing for characters outside 20h..7Eh.
struct TypedKey {
    machine::KeyCode key;
    bool shift = false;
};
std::optional<TypedKey> key_for_char(char c);

}  // namespace host
