// ASN.1 objects to and from bytes, for tests, benchmarks and fuzzers.
#pragma once

#include "support/support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovexception.h>

#include <cstdlib>
#include <sstream>

namespace zovtest {

/// An element of definite length, made without the library.
inline std::string tlv(unsigned char identifier, std::string_view content) {
    std::string length;
    for (size_t rest = content.size(); rest > 0; rest >>= 8) length.insert(length.begin(), static_cast<char>(rest));
    if (content.empty()) length = std::string(1, '\0');
    if (content.size() > 127) length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
    return static_cast<char>(identifier) + length + std::string(content);
}

/// The name "CN=<common>".
inline std::string commonNameDer(std::string_view common) {
    return tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603 550403") + tlv(0x0C, common))));
}

/// The status of reading `ber`; ASN_UNCONSUMED_DATA if the object takes only part of it.
inline int readInto(ZOVASNObject& object, std::string_view ber) {
    ZOVASNCBuffer in(zov::asBytes(ber));
    const int status = object.read(in);
    return status == 0 && in.data_len > 0 ? ASN_UNCONSUMED_DATA : status;
}

/// Throws ZOVASNException when the object cannot be written.
inline std::string derOf(const ZOVASNObject& object) { return bytesOf(ZOVASNUtility::getDEREncoding(object)); }

inline std::string dumpOf(const auto& object) {
    std::ostringstream text;
    object.dump(text);
    return text.str();
}

/// For fuzzers: reads a T, dumps it and writes it, and aborts if what it wrote cannot be read again.
/// Gives the object, or null if the input is no T.
template <class T>
std::unique_ptr<T> exercise(zov::Bytes input) {
    auto object = std::make_unique<T>();
    ZOVASNCBuffer in(input);
    if (object->read(in) != 0) return nullptr;
    try {
        dumpOf(*object);
    } catch (const ZOVASNException&) {
        // A name whose text cannot be converted.
    }
    ZOVASNBuffer der;
    T again;
    if (object->write(der) == 0 && readInto(again, zov::asText(der.bytes())) != 0) std::abort();
    return object;
}

}  // namespace zovtest
