// The one mixer of hashes, for the tables of the library and of the back ends. It is not installed.
//
// Every hash made here is for tables in memory and may change between releases, so nothing that is stored or sent may
// hold one. The revocation caches' ELF hash is a public function with fixed values, and stays apart.
#pragma once

#include <zov/runtime/zovapi.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

/// Eight or four octets as one word, in the machine's order.
inline std::uint64_t load64(const unsigned char* at) noexcept {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
inline std::uint64_t load32(const unsigned char* at) noexcept {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

/// The one hash of octets. It need only tell them apart, not withstand a forger, and a certificate's read hashes its
/// whole signed part, so it takes sixteen octets a step. The last 1 to 16 octets are read whole by two loads that
/// overlap, which tell apart any two runs of the same length; the length, mixed in first, tells the lengths apart.
/// The high half is as good as the whole, for a table that keeps 32 bits.
inline std::uint64_t hashBytes(Bytes bytes) noexcept {
    const unsigned char* at = bytes.data();
    std::size_t rest = bytes.size();
    std::uint64_t hash = rest;
    for (; rest > 16; at += 16, rest -= 16) hash = mix(hash ^ load64(at), load64(at + 8));
    std::uint64_t first = 0, last = 0;
    if (rest >= 8) {
        first = load64(at);
        last = load64(at + rest - 8);
    } else if (rest >= 4) {
        first = load32(at);
        last = load32(at + rest - 4);
    } else if (rest > 0) {
        first = std::uint64_t{at[0]} << 16 | std::uint64_t{at[rest / 2]} << 8 | at[rest - 1];
    }
    return mix(hash ^ first, last ^ std::rotl(hash, 32));
}
/// The same of a text's octets, as every index hashes its terms.
inline std::uint64_t hashBytes(std::string_view text) noexcept { return hashBytes(asBytes(text)); }

}  // namespace zov
