// The highest heap in use over a stretch of work. The allocator keeps no such mark, so the benchmark program wraps the
// C library's allocation functions and, while a HeapPeak lives, adds up what each block takes and gives back. At other
// times a call costs one more load and branch.

#include "fixtures.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> following{false};
std::atomic<long> change{0};
std::atomic<long> highest{0};

void took(void* block) {
    if (!block || !following.load(std::memory_order_relaxed)) return;
    const auto size = static_cast<long>(malloc_usable_size(block));
    const long now = change.fetch_add(size, std::memory_order_relaxed) + size;
    for (long high = highest.load(std::memory_order_relaxed);
         now > high && !highest.compare_exchange_weak(high, now, std::memory_order_relaxed);) {
    }
}

// A block that was taken before the watch began counts too: the heap shrinks by it all the same.
void gaveBack(void* block) {
    if (!block || !following.load(std::memory_order_relaxed)) return;
    change.fetch_sub(static_cast<long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

__attribute__((visibility("default"))) void* malloc(size_t size) {
    void* const block = __libc_malloc(size);
    took(block);
    return block;
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    void* const block = __libc_calloc(count, size);
    took(block);
    return block;
}

// The old block is given back and the new one taken, even where the C library grows it in place.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    const long before =
        block && following.load(std::memory_order_relaxed) ? static_cast<long>(malloc_usable_size(block)) : 0;
    void* const moved = __libc_realloc(block, size);
    if (!moved && size > 0) return nullptr;  // The old block stays as it was.
    if (before > 0) change.fetch_sub(before, std::memory_order_relaxed);
    took(moved);
    return moved;
}

__attribute__((visibility("default"))) void free(void* block) {
    gaveBack(block);
    __libc_free(block);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    void* const block = __libc_memalign(alignment, size);
    took(block);
    return block;
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* const made = memalign(alignment, size);
    if (!made) return ENOMEM;
    *block = made;
    return 0;
}
}

namespace bench {

HeapPeak::HeapPeak() {
    change = 0;
    highest = 0;
    following = true;
}

HeapPeak::~HeapPeak() { following = false; }

double HeapPeak::rise() const { return static_cast<double>(highest.load()); }

}  // namespace bench
