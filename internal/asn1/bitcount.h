// How many bits a BIT STRING holds, told without get_value, whose pointer to the bits counts as a change of the tree.
// For the back ends, which read certificates that are not theirs to change; it is not installed.
#pragma once

#include <zov/asn1/asnprimitive.h>

#include <optional>

namespace zov {

struct BitCount {
    /// The bits of the value, or of the DEFAULT that stands for it; nothing where there is neither.
    static std::optional<std::size_t> of(const ZOVASNBitString& bits) noexcept {
        const ZOVASNBitString* const holder = ZOVASNBitString::value_or_default(bits);
        if (!holder) return std::nullopt;
        return 8 * holder->value_.size() - holder->unusedBits_;
    }
};

}  // namespace zov
