// Keeping fuzz targets away from password-based encryption that is only slow.
#pragma once

#include <zov/asn1/asnprimitive.h>

#include <string_view>

namespace zovtest {

/// A salt followed by a high count is legal, and would take minutes.
inline bool asksForLongDerivation(std::string_view bytes) {
    ZOVASNOctetString salt;
    ZOVASNInteger count;
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if ((bytes[start] & ~0x20) != 0x04) continue;  // No OCTET STRING starts here.
        ZOVASNCBuffer in(zov::asBytes(bytes.substr(start)));
        long rounds = 0;
        if (salt.read(in) == 0 && count.read(in) == 0 && count.get_value(rounds) == 0 && rounds > 2048) return true;
    }
    return false;
}

}  // namespace zovtest
