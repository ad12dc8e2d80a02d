// The browser's KeyboardEvent.code mapped onto the PC keyboard's table of keys (host/pc_keys.h).
#pragma once

#include <optional>
#include <string_view>

#include "machine/host_interface.h"

namespace host {

std::optional<machine::KeyCode> pc_key_for_code(std::string_view code);

}  // namespace host
