// Key pairs from `openssl genpkey`, and keys around given bytes.
#pragma once

#include "support/support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/pkcs/pkcs8.h>

namespace zovtest {

inline ZOVKRYKey publicKeyFromDer(std::string_view der) {
    ZOVASNSubjectPublicKeyInfo info;
    ZOVASNUtility::setDEREncoding(viewOf(der), info);
    return ZOVKRYKey::create(info);
}

inline ZOVKRYKey privateKeyFromDer(std::string_view der) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    ZOVASNUtility::setDEREncoding(viewOf(der), info);
    return ZOVKRYKey::create(info);
}

inline ZOVKRYKey rawSecretKey(ZOVKRYKey::Algorithm algorithm, std::string_view bytes) {
    return {ZOVKRYKey::TYPE_SECRET, algorithm, ZOVKRYKey::FORMAT_CLEAR_BUFFER, viewOf(bytes)};
}

/// A fresh pair, which is also in `dir` as the PEM files "key" and "pub".
struct GenpkeyPair {
    /// Such as "RSA -pkeyopt rsa_keygen_bits:2048" or "EC -pkeyopt group:P-256"; "DSA" alone has 1024 bits.
    explicit GenpkeyPair(const std::string& algorithm) {
        dir.run(algorithm == "DSA" ? "openssl dsaparam -out domain 1024 && openssl genpkey -paramfile domain -out key"
                                   : "openssl genpkey -out key -algorithm " + algorithm);
        dir.run("openssl pkey -in key -pubout -out pub");
        privateDer = pemBodies(dir.read("key")).at(0);
        publicDer = pemBodies(dir.read("pub")).at(0);
        privateKey = privateKeyFromDer(privateDer);
        publicKey = publicKeyFromDer(publicDer);
    }

    TempDir dir;
    std::string privateDer;
    std::string publicDer;
    ZOVKRYKey privateKey;
    ZOVKRYKey publicKey;
};

}  // namespace zovtest
