// The one mixer of hashes, for the tables of the library and of the back ends. It is not installed.
//
// Every hash made here is for tables in memory and may change between releases, so nothing that is stored or sent may
// hold one. The revocation caches' ELF hash is a public function with fixed values, and stays apart.
#pragma once

#include <zov/runtime/zovapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zov {

/// Multiplies into 128 bits and folds the halves, which mixes every bit of each word into every bit of the result: a
/// table may take its slot from the low bits or from the high ones. mix(hash, 0) spreads one hash, such as that of
/// std::hash over an integer, which may be the integer itself; mix(hash, number) adds a number to a running hash.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) noexcept {
    // Both compilers have it on 64-bit targets.
    __extension__ typedef unsigned __int128 Wide;
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15, kOther = 0xD6E8FEB86659FD93;
    const Wide product = static_cast<Wide>(a ^ kOdd) * (b ^ kOther);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

/// A hash of octets. It need only tell them apart, not withstand a forger, and a certificate's read hashes its whole
/// signed part, so it takes sixteen octets a step; the last step zeros where octets lack, and the length, mixed in
/// first, tells those zeros from written ones.
inline std::uint64_t hashBytes(Bytes bytes) noexcept {
    const auto word = [](const unsigned char* at) {
        std::uint64_t value = 0;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    std::uint64_t hash = bytes.size();
    std::size_t at = 0;
    for (; bytes.size() - at >= 16; at += 16) hash = mix(hash ^ word(&bytes[at]), word(&bytes[at + 8]));
    unsigned char tail[16] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), tail);
    return mix(hash ^ word(tail), word(tail + 8));
}

}  // namespace zov
