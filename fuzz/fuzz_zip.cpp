// The reader's zip path on any bytes: libzip's reading of the zip (Debian's library, not
// instrumented here: what it returns is), then the reader's checks of the names and sizes and
// the bounded inflating of every file the machine's DOS may open, each read twice (the second
// time from what the first kept). None may crash, hold more than the bounds, or let a control
// character into a message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/files/zip_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("fuzz.zip", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    std::string error;
    std::shared_ptr<host::ZipFiles> files = host::ZipFiles::open("/proc/self/fd/" + std::to_string(fd), error);
    if (!files) {
        for (unsigned char c : error)
            if (c < 0x20 || c == 0x7F) std::abort();
        return 0;
    }
    uint64_t kept = 0;
    for (const std::string& name : files->names()) {
        const machine::FileBytes first = files->read(name, machine::memory_file_limit);
        if (files->read(name, machine::memory_file_limit) != first) std::abort();  // inflated once
        if (!first) continue;
        if (first->size() > host::ZipFiles::largest_entry(name)) std::abort();
        kept += first->size();
    }
    if (kept > host::ZipFiles::memory_budget) std::abort();
    return 0;
}
