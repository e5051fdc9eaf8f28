// Shorthand for the tests of names.
#pragma once

#include "support/expect.h"
#include "support/names.h"

#include <zov/runtime/zoverrors.h>

namespace zovtest {

inline std::string encodingOf(const ZOVASNObject& object) {
    ZOVASNBuffer der;
    EXPECT_EQ(object.write(der), 0);
    return bytesOf(der);
}

/// An element of less than 128 bytes.
inline std::string element(int identifier, std::string_view content) {
    return std::string{static_cast<char>(identifier), static_cast<char>(content.size())}.append(content);
}

/// A name whose only attribute is a common name with this value.
inline std::unique_ptr<ZOVASNx500Name> commonName(int identifier, std::string_view content) {
    return nameFromDer(
        element(0x30, element(0x31, element(0x30, fromHex("0603550403") + element(identifier, content)))));
}

/// ASCII text in big-endian units of `width` bytes.
inline std::string widened(std::string_view text, size_t width) {
    std::string wide;
    for (const char c : text) wide.append(width - 1, '\0').push_back(c);
    return wide;
}

template <class Object>
std::string utf8Of(const Object& object) {
    ZOVASNBuffer text;
    EXPECT_EQ(object.get_value_UTF8(text), 0);
    return bytesOf(text);
}

inline std::string rfc2253Of(const ZOVASNx500Name& name, bool storedOrder = false) {
    return std::string(name.getRFC2253String(storedOrder, ZOV_UTF8_STRING).view());
}

inline constexpr int kUtf8 = 12, kPrintable = 19, kTeletex = 20, kIa5 = 22, kVisible = 26, kUniversal = 28, kBmp = 30;

}  // namespace zovtest
