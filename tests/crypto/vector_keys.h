// Key pairs from the published test vectors, as files for the openssl command and as the library's keys.
#pragma once

#include "support/der.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>

namespace zovtest {

struct VectorKey {
    static VectorKey rsa() { return VectorKey("unenc-rsa-pkcs8.pem"); }  // 1024 bits
    static VectorKey dsa() { return VectorKey("unenc-dsa-pkcs8.pem"); }  // 1024 bits
    static VectorKey ec() { return VectorKey("ec_private_key.pem"); }    // P-256

    explicit VectorKey(const std::string& name)
        : file(vectorPath("asymmetric/PKCS8/" + name)), der(pemBodies(readFile(file)).at(0)) {
        ZOVASNUtility::setDEREncoding(viewOf(der), privateInfo);
        ZOVASNUtility::setDEREncoding(viewOf(run("openssl pkey -pubout -outform DER -in " + file)), publicInfo);
    }

    ZOVKRYKey privateKey() const { return ZOVKRYKey(privateInfo); }
    ZOVKRYKey publicKey() const { return ZOVKRYKey(publicInfo); }
    ZOVKRYKeyPair pair() const { return {publicKey(), privateKey()}; }

    std::string file;
    std::string der;
    ZOVASNPrivateKeyInfo privateInfo{ASN_SECURE};
    ZOVASNSubjectPublicKeyInfo publicInfo;
};

/// An identifier without parameters.
struct Identifier : ZOVASNAlgorithmID {
    explicit Identifier(ZOVASNOID::Type type) { ZOVASNOID::type2oid(algorithm, type); }
};

}  // namespace zovtest
