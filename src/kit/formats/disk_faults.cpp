/*
 * Counts calls and makes the chosen one fail, or compiles to stubs without VORXKIT_DISK_FAULTS.
 * Settings are read at each function's first call and kept, so later changes to the environment
 * have no effect.
 */
#include "kit/formats/disk_faults.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kit {

#ifdef VORXKIT_DISK_FAULTS

namespace {

// The variable's value as a count from 1; 0 when it is not set.
long count_from(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

}  // namespace

void output_step() {
    static const long kill_at = count_from("VORXKIT_KILL_AT_STEP");
    static long steps = 0;
    if (kill_at > 0 && ++steps == kill_at) ::raise(SIGKILL);
}

int injected_write_error() {
    static const long full_at = count_from("VORXKIT_FULL_AT_WRITE");
    static long writes = 0;
    // With 3 set, writes 1 and 2 return 0 and the third onwards ENOSPC.
    return full_at > 0 && ++writes >= full_at ? ENOSPC : 0;
}

bool exchange_refused() {
    static const bool refused = count_from("VORXKIT_NO_EXCHANGE") > 0;
    return refused;
}

#else

void output_step() {}
int injected_write_error() { return 0; }
bool exchange_refused() { return false; }

#endif

}  // namespace kit
