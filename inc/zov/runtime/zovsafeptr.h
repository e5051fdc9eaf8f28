// A pointer holder that owns nothing and checks every use.
#pragma once

#include <zov/runtime/zovsharedptr.h>

/// Using a null pointer throws ZOVException with ZOV_ERR_INVALID_DATA.
template <class T>
class ZOVSafePtr {
public:
    explicit ZOVSafePtr(T* pointer = nullptr) noexcept : pointer_(pointer) {}

    void checkValid() const {
        if (!pointer_) zov::throwInvalidPointer("inc/zovsafeptr", __LINE__, "Attempting to use invalid pointer");
    }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }
    /// Never null.
    T* get() const {
        checkValid();
        return pointer_;
    }
    T* operator->() const { return get(); }

private:
    T* pointer_;
};
