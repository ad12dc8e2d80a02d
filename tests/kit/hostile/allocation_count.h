// The bytes this program has asked operator new for since it started: the difference across a
// call is all the memory the call requested (an upper bound of what it held at once).
#pragma once

#include <cstdint>

namespace allocation_count {
uint64_t bytes_requested();
}
