// The keys the program answers, by the set-1 make codes its keyboard handler leaves in
// last_scan_code (the E0 prefix of the separate arrow keys is a byte of its own and matches none).
#pragma once

#include <cstdint>

namespace vorx {

enum ScanCode : uint8_t {
    key_esc = 1,
    key_enter = 28,
    key_up = 72,
    key_left = 75,
    key_right = 77,
    key_down = 80,
};

}  // namespace vorx
