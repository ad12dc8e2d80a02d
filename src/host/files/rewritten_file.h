// Files the hosts write anew (shots, recorded frames, the WAV file), opened without being
// truncated first and cut to what was written at the end. The outcome is the same as opening
// with "wb"; but ext4 flushes a file that was truncated to nothing and written again to the disk
// as it is closed (its safeguard for programs that replace files that way), which makes every
// rewrite of a tour's or a recording's pictures wait for the disk.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// Opens `path` for writing from its start, creating it when missing; nullptr with errno set.
std::FILE* open_rewritten(const std::string& path);
// Flushes the file and cuts it to `size` bytes (what was written). False with errno set.
bool finish_rewritten(std::FILE* file, long size);

}  // namespace host
