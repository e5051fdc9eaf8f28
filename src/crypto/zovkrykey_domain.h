// What the Diffie-Hellman and DSA keys share: domain parameters in the algorithm identifier, and a fixed algorithm.
#pragma once

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>

namespace zov {

inline bool isHeldAsDer(const ZOVKRYKey& key) {
    return key.getFormat() == ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER ||
           key.getFormat() == ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER;
}

/// The DER of the parameters; empty if they are absent, or the key is neither public nor private.
inline ZOVBuffer domainParametersOf(const ZOVKRYKey& key) {
    if (key.getType() == ZOVKRYKey::TYPE_PRIVATE) {
        ZOVASNPrivateKeyInfo info(ASN_SECURE);
        key.getAsn(info);
        return ZOVASNUtility::getDEREncoding(info.privateKeyAlgorithm.parameters);
    }
    if (key.getType() == ZOVKRYKey::TYPE_PUBLIC) {
        ZOVASNSubjectPublicKeyInfo info;
        key.getAsn(info);
        return ZOVASNUtility::getDEREncoding(info.algorithm.parameters);
    }
    return {};
}

/// Refuses, in the name of the component `source`, any algorithm but the key's own.
inline void keepAlgorithm(const char* source, const ZOVKRYKey& key, ZOVKRYKey::Algorithm algorithm,
                          int line = __builtin_LINE()) {
    if (algorithm == key.getAlgorithm()) return;
    raise<ZOVException>(source, line, ZOV_ERR_INVALID_DATA, "key alg missmatch", static_cast<int>(algorithm));
}

}  // namespace zov
