// The run-time library's heap: 120,000 bytes of conventional memory at 2000:0000, handed out
// first fit (lowest address) in multiples of 8 bytes; given-back blocks merge with their free
// neighbours.
#include <algorithm>

#include "machine/core/machine_core.h"

namespace machine {

void heap_init(Heap& heap) { heap.free_blocks.assign(1, Heap::Block{0, heap_size}); }

int64_t heap_take(Heap& heap, uint32_t size) {
    for (size_t i = 0; i < heap.free_blocks.size(); ++i) {
        Heap::Block& b = heap.free_blocks[i];
        if (b.size < size) continue;
        const uint32_t offset = b.offset;
        b.offset += size;
        b.size -= size;
        if (b.size == 0) heap.free_blocks.erase(heap.free_blocks.begin() + long(i));
        return offset;
    }
    return -1;
}

bool heap_give(Heap& heap, uint32_t offset, uint32_t size) {
    if (offset % 8 != 0 || size % 8 != 0 || size == 0 || uint64_t(offset) + size > heap_size) return false;
    auto& blocks = heap.free_blocks;
    auto next = std::lower_bound(blocks.begin(), blocks.end(), offset,
                                 [](const Heap::Block& b, uint32_t at) { return b.offset < at; });
    // The block must not overlap a free one.
    if (next != blocks.end() && next->offset < offset + size) return false;
    if (next != blocks.begin()) {
        const Heap::Block& before = *(next - 1);
        if (before.offset + before.size > offset) return false;
    }
    next = blocks.insert(next, Heap::Block{offset, size});
    if (next + 1 != blocks.end() && next->offset + next->size == (next + 1)->offset) {
        next->size += (next + 1)->size;
        blocks.erase(next + 1);
    }
    if (next != blocks.begin() && (next - 1)->offset + (next - 1)->size == next->offset) {
        (next - 1)->size += next->size;
        blocks.erase(next);
    }
    return true;
}

}  // namespace machine
