// The key derivation of PKCS #12 (RFC 7292, B.2), over any provider's digest.
#pragma once

#include <zov/runtime/zovbuffer.h>

class ZOVKRYDigestAlgorithm;

namespace zov {

struct Pkcs12Derivation {
    // The diversifiers of B.3.
    static constexpr unsigned char kKey = 1;
    static constexpr unsigned char kIv = 2;
    static constexpr unsigned char kMacKey = 3;

    Bytes password;  ///< Used byte for byte.
    Bytes salt;
    unsigned long count;  ///< 0 counts as 1. The caller bounds it.
    size_t blockSize;     ///< The digest's input block, v, in bytes.

    /// `length` sensitive bytes. Every copy of the password is wiped; what the digest throws passes on.
    ZOV_API ZOVBuffer derive(ZOVKRYDigestAlgorithm& digest, unsigned char id, size_t length) const;
};

}  // namespace zov
