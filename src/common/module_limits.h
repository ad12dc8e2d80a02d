// What the module player accepts as a module: the file read whole into memory, at most
// module_size_limit bytes (the largest real modules hold a few megabytes), and handed to the
// module library as bytes. A larger file, or one packed by a compressor (gzip, bzip2, xz, zip,
// lha and the like, which the library would unpack into a temporary file of the host), is
// unplayable: the player stays silent, as it does for a missing module. The kit's checker
// applies the same rule.
#pragma once

#include <cstddef>

namespace machine {

constexpr size_t module_size_limit = size_t(16) << 20;  // 16 MiB

}  // namespace machine
