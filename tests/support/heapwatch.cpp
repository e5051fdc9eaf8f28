// Searching memory as it is freed.
#include "support/heapwatch.h"

#include <malloc.h>

#include <cstring>

namespace {

thread_local std::string_view watchedSecret;
thread_local int leakCount;

void inspect(const volatile void* released) {
    if (watchedSecret.empty() || !released) return;
    void* const block = const_cast<void*>(released);
    if (memmem(block, malloc_usable_size(block), watchedSecret.data(), watchedSecret.size())) ++leakCount;
}

}  // namespace

// A sanitizer has its own allocator and reports releases through a hook; otherwise glibc's functions are wrapped.
#ifdef ZOV_SANITIZED
extern "C" __attribute__((visibility("default"))) void __sanitizer_free_hook(const volatile void* block) {
    inspect(block);
}
#else
extern "C" {

void __libc_free(void* block);
void* __libc_realloc(void* block, size_t size);

__attribute__((visibility("default"))) void free(void* block) noexcept {
    inspect(block);
    __libc_free(block);
}

__attribute__((visibility("default"))) void* realloc(void* block, size_t size) noexcept {
    inspect(block);
    return __libc_realloc(block, size);
}
}
#endif

namespace zovtest {

HeapWatch::HeapWatch(std::string_view secret) {
    watchedSecret = secret;
    leakCount = 0;
}

HeapWatch::~HeapWatch() { watchedSecret = {}; }

int HeapWatch::leaks() const { return leakCount; }

}  // namespace zovtest
