// Decoding and encoding in hexadecimal, for the tests of the ASN.1 engine.
#pragma once

#include "support/expect.h"

#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asntemplates.h>

namespace zovtest::engine {

/// Reads one element, and checks that a failure restores the view and that a success leaves `left` bytes in it.
inline int readHex(ZOVASNObject& object, std::string_view hex, unsigned int left = 0) {
    const std::string bytes = fromHex(hex);
    ZOVASNCBuffer view = viewOf(bytes);
    const int status = object.read(view);
    EXPECT_EQ(view.data_len, status == 0 ? left : bytes.size()) << hex;
    EXPECT_EQ(view.data + view.data_len, zov::asBytes(bytes).data() + bytes.size()) << hex;
    return status;
}

inline std::string failure(int status) { return "status " + std::to_string(status); }

/// The element in lower-case hexadecimal, or failure(status). It is written behind other bytes, which must survive.
inline std::string writeHex(const ZOVASNObject& object) {
    ZOVASNBuffer out;
    out.append("pad");
    const int status = object.write(out);
    const std::string bytes = bytesOf(out);
    EXPECT_EQ(status == 0 ? bytes.substr(0, 3) : bytes, "pad");
    return status == 0 ? toHex(bytes.substr(3)) : failure(status);
}

/// An input and what comes of it; for expectReadings, what a fresh T writes back, or failure(status).
struct Reading {
    std::string input;
    std::string result;
};

template <class T>
void expectReadings(std::initializer_list<Reading> cases) {
    for (const Reading& c : cases) {
        T object;
        const int status = readHex(object, c.input);
        EXPECT_EQ(status == 0 ? writeHex(object) : failure(status), c.result) << c.input;
    }
}

inline long numberOf(const ZOVASNInteger& integer) {
    long value = -999;
    EXPECT_EQ(integer.get_value(value), 0);
    return value;
}

inline std::string hexOf(zov::Bytes bytes) { return toHex(zov::asText(bytes)); }

}  // namespace zovtest::engine
