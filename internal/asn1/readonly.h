// Values read without the getters that hand them out for writing, whose pointers count as a change of the tree: for
// code that reads trees which are not its to change. It is not installed.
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

/// As ZOVASNOctetString::get_value: the octets of the value, or of the DEFAULT that stands for it, and
/// ASN_VALUE_NOT_SET where there is neither.
inline int octetsOf(const ZOVASNOctetString& string, Bytes& octets) noexcept {
    if (!string.is_present() && !string.get_default_value()) return ASN_VALUE_NOT_SET;
    octets = string.bytes();
    return 0;
}

}  // namespace zov
