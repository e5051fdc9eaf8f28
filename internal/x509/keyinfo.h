// The parts of a SubjectPublicKeyInfo read in place, for whoever takes a key's known shape without decoding it, as
// the OpenSSL back end's key import does. It is not installed.
#pragma once

#include "internal/asn1/ber.h"

#include <optional>

namespace zov {

/// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }   (RFC 5280, 4.1)
/// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
struct KeyInfoParts {
    BerElement algorithm;  ///< The OBJECT IDENTIFIER, whole and its content.
    Bytes parameters;      ///< What follows it in its SEQUENCE; empty when absent.
    Bytes key;             ///< The BIT STRING after its count of unused bits, which is 0.
};

/// The parts of the SubjectPublicKeyInfo that `der` is, whole, with each identifier and length of the elements above
/// as DER has them (X.690, 10.1) and a key of whole octets. Nothing otherwise: such a key is for the general decoder.
/// The content of the identifier and the parameters are the caller's to judge.
[[gnu::always_inline]] inline std::optional<KeyInfoParts> readKeyInfo(Bytes der) noexcept {
    BerCursor<> whole(der);
    std::optional<BerCursor<>> fields = whole.enter(kSequenceIdentifier);
    if (!fields || !whole.atEnd()) return std::nullopt;
    const std::optional<Bytes> algorithm = fields->content(kSequenceIdentifier);
    const std::optional<Bytes> bits = fields->content(kBitStringIdentifier);
    if (!algorithm || !bits || !fields->atEnd() || bits->empty() || bits->front() != 0) return std::nullopt;
    BerCursor<> inner(*algorithm);
    KeyInfoParts parts;
    if (inner.read(kObjectIdIdentifier, parts.algorithm) != 0) return std::nullopt;
    parts.parameters = inner.rest();
    parts.key = bits->subspan(1);
    return parts;
}

}  // namespace zov
