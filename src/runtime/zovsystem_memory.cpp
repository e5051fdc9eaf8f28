// Allocation and byte order.
#include <zov/runtime/zovmemory.h>

#include <arpa/inet.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <class T>
T* allocated(T* block) {
    if (!block) throw std::bad_alloc();
    return block;
}

// Advice for the whole pages of `unit` bytes that lie inside a block of many megabytes; a smaller block is left alone.
// It is only advice: a system without it changes nothing.
void* advised(void* block, size_t size, size_t unit, int advice) {
    constexpr size_t kLarge = size_t{4} << 20;
    if (size >= kLarge) [[unlikely]] {
        const size_t lead = -reinterpret_cast<uintptr_t>(block) % unit;
        madvise(static_cast<char*>(block) + lead, (size - lead) / unit * unit, advice);
    }
    return block;
}

// Filling a fresh block of many megabytes, such as a large CRL, costs far more in page faults than in copying: huge
// pages take fewer.
void* preferringHugePages(void* block, size_t size) { return advised(block, size, size_t{2} << 20, MADV_HUGEPAGE); }

// A zeroed block of many megabytes, such as the buffer that a large PKCS #12 file is written into, is about to be
// filled: its pages are faulted in by one call rather than one fault at a time.
void* populated(void* block, size_t size) { return advised(block, size, 4096, MADV_POPULATE_WRITE); }

// Values are moved with memcpy, since neither side need be aligned.
template <class Word>
void* convertWords(void* target, const void* source, size_t count) {
    if (!target || !source) return target;
    auto* const bytes = static_cast<unsigned char*>(std::memmove(target, source, count * sizeof(Word)));
    for (size_t i = 0; i < count; ++i) {
        Word word;
        std::memcpy(&word, bytes + i * sizeof word, sizeof word);
        word = zov_hton(word);
        std::memcpy(bytes + i * sizeof word, &word, sizeof word);
    }
    return target;
}

}  // namespace

// A size of 0 counts as 1: the C library may answer it with null, and realloc would free the block.
void* zov_malloc(size_t size, void*) { return preferringHugePages(allocated(std::malloc(size ? size : 1)), size); }
void* zov_calloc(size_t count, size_t size, void*) {
    // calloc has refused a product that does not fit.
    return populated(allocated(std::calloc(count ? count : 1, size ? size : 1)), count * size);
}
void* zov_realloc(void* block, size_t size, void*) { return allocated(std::realloc(block, size ? size : 1)); }
char* zov_strdup(const char* text, void*) { return text ? allocated(strdup(text)) : nullptr; }
void zov_free(void* block, void*) { std::free(block); }
void* zov_memset(void* block, int value, size_t count, void*) {
    return count ? std::memset(block, value, count) : block;
}

long zov_atomic_swap_deprecated(long* counter, long amount) { return std::atomic_ref(*counter).fetch_add(amount); }

uint16_t zov_hton(uint16_t value) { return htons(value); }
uint32_t zov_hton(uint32_t value) { return htonl(value); }
void* zov_hton(void* target, uint16_t value) { return zov_hton16(target, &value, 1); }
void* zov_hton(void* target, uint32_t value) { return zov_hton32(target, &value, 1); }
void* zov_hton16(void* target, const void* source, size_t count) {
    return convertWords<uint16_t>(target, source, count);
}
void* zov_hton32(void* target, const void* source, size_t count) {
    return convertWords<uint32_t>(target, source, count);
}

void* zov_htoncpy(void* target, const void* source, size_t count) {
    return target && source ? std::memmove(target, source, count) : nullptr;
}

void* zov_ntohcpy(void* target, const void* source, size_t count) { return zov_htoncpy(target, source, count); }
