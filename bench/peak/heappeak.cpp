// The highest heap in use over a stretch of work. The allocator keeps no such mark, so the program wraps every C
// library function that hands out a block that free() takes back and, while a HeapPeak lives, adds up what each block
// takes and gives back. At other times a call costs one more load and branch, and one more call: that is why only the
// program that measures a peak has these wrappers, and not the benchmark program, whose other cases they would slow.
//
// A block counts as the chunk that holds it, header included, which is what mallinfo2() adds up as the heap in use,
// the figure that the benchmark program gives beside the peak: the two are then in one unit, and the peak of a stretch
// is never below the heap at its end.

#include "heappeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

std::atomic<bool> following{false};
std::atomic<long> change{0};
std::atomic<long> highest{0};

// The C library puts a chunk's size in the word before the block, with flags in its three low bits. A chunk that is a
// mapping of its own (flag 2) keeps in the word before that the gap between the mapping's start and the chunk, which
// an aligned block leaves; the mapping is counted whole when it is made and when it is let go.
constexpr std::size_t kFlagBits = 7;
constexpr std::size_t kMapped = 2;

long chunkOf(const void* block) {
    const auto* const words = static_cast<const std::size_t*>(block);
    const std::size_t head = words[-1];
    const std::size_t size = head & ~kFlagBits;
    return static_cast<long>((head & kMapped) != 0 ? size + words[-2] : size);
}

bool watching() { return following.load(std::memory_order_relaxed); }

void took(void* block) {
    if (!block || !watching()) return;
    const long size = chunkOf(block);
    const long now = change.fetch_add(size, std::memory_order_relaxed) + size;
    for (long high = highest.load(std::memory_order_relaxed);
         now > high && !highest.compare_exchange_weak(high, now, std::memory_order_relaxed);) {
    }
}

// A block that was taken before the watch began counts too: the heap shrinks by it all the same.
void gaveBack(const void* block) {
    if (!block || !watching()) return;
    change.fetch_sub(chunkOf(block), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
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

// The old chunk is given back and the new one taken, even where the C library grows or shrinks it in place.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    const long before = block && watching() ? chunkOf(block) : 0;
    void* const moved = __libc_realloc(block, size);
    if (!moved && size > 0) return nullptr;  // The old block stays as it was.
    if (before > 0) change.fetch_sub(before, std::memory_order_relaxed);
    took(moved);
    return moved;
}

// As realloc(), but a count times a size that does not fit fails with ENOMEM and leaves the block as it was.
__attribute__((visibility("default"))) void* reallocarray(void* block, size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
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

__attribute__((visibility("default"))) void* valloc(size_t size) {
    void* const block = __libc_valloc(size);
    took(block);
    return block;
}

__attribute__((visibility("default"))) void* pvalloc(size_t size) {
    void* const block = __libc_pvalloc(size);
    took(block);
    return block;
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
