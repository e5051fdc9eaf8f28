// Finds secrets in memory that is given back to the allocator.
#pragma once

#include <string_view>

namespace zovtest {

/// While it lives, every block that this thread frees or reallocates is searched for `secret` first.
class HeapWatch {
public:
    /// The bytes are not copied, and must outlive the watch.
    explicit HeapWatch(std::string_view secret);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    /// How many released blocks held the secret.
    int leaks() const;
};

}  // namespace zovtest
