// The PC keyboard behind SDL's scancodes: set-1 make codes, with the E0 prefix for the keys that
// the enhanced keyboard added (the separate arrows and editing keys, right Ctrl and Alt, keypad
// Enter and slash, the Windows keys).
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "machine/host_interface.h"

namespace host {

std::optional<machine::KeyCode> pc_key(SDL_Scancode scancode);

}  // namespace host
