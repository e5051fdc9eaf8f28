// What both halves of a key pair show, so that a store tries a private key only with the certificates that show the
// same: the RSA modulus, or the x coordinate of the EC point.
#pragma once

#include <zov/runtime/zovapi.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace zov {

/// The content octets of an INTEGER without the leading zero octets, which a positive modulus may carry.
inline std::string_view modulusDigits(Bytes integer) {
    const std::string_view digits = asText(integer);
    return digits.substr(std::min(digits.find_first_not_of('\0'), digits.size()));
}

/// The x coordinate of an encoded EC point, if it has one: the forms 2 and 3 are compressed, and the others have both
/// coordinates (SEC 1, 2.3.3).
inline std::optional<std::string_view> abscissaOf(Bytes point) {
    if (point.size() < 2) return std::nullopt;
    const Bytes coordinates = point.subspan(1);
    return asText(point[0] < 4 ? coordinates : coordinates.first(coordinates.size() / 2));
}

}  // namespace zov
