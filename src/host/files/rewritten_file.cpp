/*
 * Wraps a descriptor opened without O_TRUNC in a stdio stream, which the caller closes.
 */
#include "host/files/rewritten_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

std::FILE* open_rewritten(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

bool finish_rewritten(std::FILE* file, long size) {
    // Flushed first: buffered bytes written after the cut could lengthen the file again.
    return std::fflush(file) == 0 && ::ftruncate(::fileno(file), off_t(size)) == 0;
}

}  // namespace host
