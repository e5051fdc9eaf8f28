// The one mixer of hashes, for the tables of the library and of the back ends. It is not installed.
#pragma once

#include <cstdint>

namespace zov {

/// Multiplies into 128 bits and folds the halves, which mixes every bit of each word into every bit of the result: a
/// table may take its slot from the low bits or from the high ones. mix(hash, 0) spreads one hash, such as that of
/// std::hash over an integer, which may be the integer itself.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) noexcept {
    // Both compilers have it on 64-bit targets.
    __extension__ typedef unsigned __int128 Wide;
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15, kOther = 0xD6E8FEB86659FD93;
    const Wide product = static_cast<Wide>(a ^ kOdd) * (b ^ kOther);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace zov
