// Every allocation of this test program is counted, so that a test can measure the memory a
// call asks for (tests/kit/hostile/allocation_count.h).
#include "kit/hostile/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> requested{0};
}

namespace allocation_count {
uint64_t bytes_requested() { return requested.load(); }
}  // namespace allocation_count

void* operator new(size_t size) {
    requested += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
