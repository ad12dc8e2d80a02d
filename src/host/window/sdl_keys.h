// SDL's scancodes mapped onto the PC keyboard's table of keys (host/pc_keys.h).
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "machine/host_interface.h"

namespace host {

std::optional<machine::KeyCode> pc_key(SDL_Scancode scancode);

}  // namespace host
