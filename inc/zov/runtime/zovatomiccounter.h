// The count behind shared bodies and shared pointers.
#pragma once

#include <zov/runtime/zovapi.h>

#include <atomic>

/// A 64-bit count that any thread may step. `T` is the type in which its values are read.
template <class T>
class ZOV_API ZOVAtomicCounter {
public:
    explicit ZOVAtomicCounter(T initial = 0) noexcept : count_(initial) {}
    virtual ~ZOVAtomicCounter() = default;

    /// Both return the value from before.
    T increment() noexcept { return static_cast<T>(count_.fetch_add(1)); }
    T decrement() noexcept { return static_cast<T>(count_.fetch_sub(1)); }
    T value() const noexcept { return static_cast<T>(count_.load()); }

private:
    std::atomic<long> count_;
};
