// Taking over what the public interface returns by owning pointer.
#pragma once

#include <memory>

namespace zov {

template <class T>
std::unique_ptr<T> owned(T* object) {
    return std::unique_ptr<T>(object);
}

}  // namespace zov
