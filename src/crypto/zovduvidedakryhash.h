// What the objects of the built-in provider share.
#pragma once

#include <zov/crypto/zovduvidedakryutility.h>
#include <zov/crypto/zovkryalgorithm.h>

#include <memory>

namespace zov {

using BuiltInAlgorithm = ZOVDuvidedaKRYUtility::Algorithm;

struct BuiltInHash {
    unsigned int blockSize;
    unsigned int length;
    unsigned char lastArc;  ///< Of its identifier, 2.16.840.1.101.3.4.2.n.

    /// The hash of an algorithm, which must be one of the eight.
    static const BuiltInHash& of(BuiltInAlgorithm::ID algorithm);
    std::unique_ptr<zovDuvidedaKRYUtilitySHA2> makeHasher() const;
};

/// `hash` is SHA256 or SHA384.
std::unique_ptr<ZOVKRYHKDFAlgorithm> makeBuiltInHkdf(BuiltInAlgorithm::ID hash, const ZOVASNCBuffer& keyingMaterial);

}  // namespace zov
