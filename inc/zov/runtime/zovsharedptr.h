// A reference-counted owning pointer whose every use is checked.
#pragma once

#include <zov/runtime/zovatomiccounter.h>

#include <memory>
#include <utility>

namespace zov {

/// Throws ZOVException with ZOV_ERR_INVALID_DATA.
[[noreturn]] ZOV_API void throwInvalidPointer(const char* source, int line, const char* message);

}  // namespace zov

/// The last holder deletes the object. Holders of one object may live on different threads; the object is not locked.
/// Using an empty pointer, or making one from a null pointer, throws ZOVException with ZOV_ERR_INVALID_DATA.
template <class T>
class ZOVSharedPtr {
public:
    ZOVSharedPtr() noexcept = default;
    /// Adopts the object.
    explicit ZOVSharedPtr(T* object) : ZOVSharedPtr(std::unique_ptr<T>(object)) {}
    template <class U>
    explicit ZOVSharedPtr(std::unique_ptr<U> object) : object_(object.get()) {
        checkValid();
        counter_ = new Owner<U>(std::move(object));
    }
    ZOVSharedPtr(const ZOVSharedPtr& other)
        : ZOVSharedPtr(other, "Attempting to copy reference counted pointer with value of zero") {}
    ZOVSharedPtr(ZOVSharedPtr&& other) noexcept { swap(other); }
    ~ZOVSharedPtr() {
        if (counter_ && counter_->decrement() == 1) delete counter_;
    }

    ZOVSharedPtr& operator=(const ZOVSharedPtr& other) {
        ZOVSharedPtr(other, "Attempting to assign reference counted pointer with value of zero").swap(*this);
        return *this;
    }
    ZOVSharedPtr& operator=(ZOVSharedPtr&& other) noexcept {
        ZOVSharedPtr(std::move(other)).swap(*this);
        return *this;
    }
    /// Adopts the object, unless it is the one already held.
    void reset(T* object) {
        if (!object || object != object_) ZOVSharedPtr(object).swap(*this);
    }
    void swap(ZOVSharedPtr& other) noexcept {
        std::swap(counter_, other.counter_);
        std::swap(object_, other.object_);
    }

    void checkValid() const {
        if (!object_) zov::throwInvalidPointer(kOrigin, __LINE__, "Attempting to use invalid object pointer");
    }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    /// Never null.
    T* get() const {
        checkValid();
        return object_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    static constexpr const char* kOrigin = "inc/zovsharedptr";

    // The counter owns the object, so holders can be copied and destroyed where T is only declared.
    template <class U>
    struct Owner final : ZOVAtomicCounter<int> {
        explicit Owner(std::unique_ptr<U>&& adopted) noexcept : ZOVAtomicCounter(1), object(std::move(adopted)) {}
        std::unique_ptr<U> object;
    };

    // The count is 0 while the object's destructor runs; a copy made from there would delete it again.
    ZOVSharedPtr(const ZOVSharedPtr& other, const char* refusal) : counter_(other.counter_), object_(other.object_) {
        if (!counter_ || counter_->increment() > 0) return;
        counter_->decrement();
        zov::throwInvalidPointer(kOrigin, __LINE__, refusal);
    }

    ZOVAtomicCounter<int>* counter_ = nullptr;
    T* object_ = nullptr;
};
