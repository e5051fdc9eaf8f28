// What the algorithm interfaces implement themselves.
#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkrykey.h>

#include <zov/runtime/zovexception.h>

ZOVKRYAlgorithm::~ZOVKRYAlgorithm() = default;

// Nothing but its origin tells this exception from another with code -1, so the origin is fixed.
ZOVKRYKeyPair ZOVKRYPublicKeyGenAlgorithm::loadKeyPair(const ZOVASNSubjectPublicKeyInfo&, const ZOVASNPrivateKeyInfo&) {
    throw ZOVException("src/zovkrypublickeygenalgorithm", 69, -1);
}

ZOVBuffer ZOVKRYDigestAlgorithm::digestDataIterated(const ZOVASNCBuffer& data, unsigned long count) {
    ZOVBuffer result(data);
    for (; count > 0; --count) result = digestData(result.get());
    return result;
}
