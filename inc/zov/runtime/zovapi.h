// Symbol export, and the vocabulary for borrowed bytes that every other header uses.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

/// Marks a class or function as part of the public interface; every other symbol is hidden.
#define ZOV_API __attribute__((visibility("default")))

namespace zov {

/// Bytes that belong to somebody else.
using Bytes = std::span<const unsigned char>;

inline Bytes asBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

inline std::string_view asText(Bytes bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Case folding that ignores the locale: only the ASCII letters change.
constexpr char toLowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char toUpperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    }
    return true;
}

/// The value of a hexadecimal digit of either case, or -1.
constexpr int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    c = toLowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace zov
