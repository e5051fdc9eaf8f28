// The exception of validation. Its result codes are the enumeration ZOVVAL_ERR of zoverrors.h.
#pragma once

#include <zov/runtime/zovexception.h>

/// Thrown where validation cannot answer with a code.
class ZOV_API ZOVVALException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVVALException", ZOVException)
};

/// Steps to the next number of the block 575000 to 575999, named or not, and from the last to the first.
constexpr ZOVVAL_ERR operator++(ZOVVAL_ERR& code) noexcept {
    constexpr unsigned int kFirst = 575000, kLast = 575999;
    const auto number = static_cast<unsigned int>(code);
    return code = static_cast<ZOVVAL_ERR>(number == kLast ? kFirst : number + 1);
}
