// The operating-system layer: memory, the atomic counter step and byte order.
//
// The trailing context pointer of the memory functions is accepted and ignored.
#pragma once

#include <zov/runtime/zovapi.h>

#include <cstdint>

/// These throw std::bad_alloc and never return null; after a failed zov_realloc the old block is still held.
ZOV_API void* zov_malloc(size_t size, void* context = nullptr);
ZOV_API void* zov_calloc(size_t count, size_t size, void* context = nullptr);
ZOV_API void* zov_realloc(void* block, size_t size, void* context = nullptr);
/// Null for a null text; release the copy with zov_free.
ZOV_API char* zov_strdup(const char* text, void* context = nullptr);
ZOV_API void zov_free(void* block, void* context = nullptr);
ZOV_API void* zov_memset(void* block, int value, size_t count, void* context = nullptr);

/// Despite its name it adds, atomically, and returns the value from before.
ZOV_API long zov_atomic_swap_deprecated(long* counter, long amount);

/// Host order to network order, and back.
ZOV_API uint16_t zov_hton(uint16_t value);
ZOV_API uint32_t zov_hton(uint32_t value);
/// Store in network order, unless the target is null, and return the target.
ZOV_API void* zov_hton(void* target, uint16_t value);
ZOV_API void* zov_hton(void* target, uint32_t value);
/// Convert `count` values, unless a pointer is null, and return the target. The ranges may overlap.
ZOV_API void* zov_hton16(void* target, const void* source, size_t count);
ZOV_API void* zov_hton32(void* target, const void* source, size_t count);
/// Copy bytes unchanged and return the target, or null if either pointer is null. The ranges may overlap.
ZOV_API void* zov_htoncpy(void* target, const void* source, size_t count);
ZOV_API void* zov_ntohcpy(void* target, const void* source, size_t count);
