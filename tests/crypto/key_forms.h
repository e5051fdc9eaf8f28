// Key structures put together by hand, for the forms that `openssl` does not write.
#pragma once

#include "support/der.h"
#include "support/genpkey.h"

namespace zovtest {

inline std::string identifierDer(zov::Arcs arcs) {
    ZOVASNObjectID identifier;
    identifier.set_value(arcs);
    return derOf(identifier);
}

inline ZOVKRYKey publicKeyOf(zov::Arcs algorithm, const std::string& parameters, const std::string& bits) {
    return publicKeyFromDer(tlv(0x30, tlv(0x30, identifierDer(algorithm) + parameters) + tlv(0x03, '\0' + bits)));
}

inline ZOVKRYKey privateKeyOf(zov::Arcs algorithm, const std::string& parameters, const std::string& octets,
                              char version = 0) {
    return privateKeyFromDer(tlv(0x30, tlv(0x02, std::string(1, version)) +
                                           tlv(0x30, identifierDer(algorithm) + parameters) + tlv(0x04, octets)));
}

/// An ECPrivateKey, with the curve inside unless `curve` is empty.
inline std::string ecPrivateKeyDer(const std::string& scalar, const std::string& curve) {
    return tlv(0x30, fromHex("020101") + tlv(0x04, scalar) + (curve.empty() ? "" : tlv(0xA0, curve)));
}

/// The parameters of a key and what its BIT STRING or OCTET STRING holds.
struct KeyFields {
    explicit KeyFields(const ZOVKRYKey& key) {
        if (key.getType() == ZOVKRYKey::TYPE_PUBLIC) {
            ZOVASNSubjectPublicKeyInfo info;
            key.getAsn(info);
            parameters = derOf(info.algorithm.parameters);
            value = zov::asText(info.subjectPublicKey.bytes());
        } else {
            ZOVASNPrivateKeyInfo info;
            key.getAsn(info);
            parameters = derOf(info.privateKeyAlgorithm.parameters);
            value = zov::asText(info.privateKey.bytes());
        }
    }

    std::string parameters;
    std::string value;
};

/// DSA parameters with an INTEGER in front of p, q and g.
inline std::string withFourIntegers(const std::string& dssParameters) {
    ZOVASNAny sequence;
    readInto(sequence, dssParameters);
    return tlv(0x30, fromHex("02020400") + std::string(zov::asText(sequence.bytes())));
}

}  // namespace zovtest
