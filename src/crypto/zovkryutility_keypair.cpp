// Key pairs, key agreement and the post-quantum parameter sets.
#include "zovkryutility_oneshot.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace {

// Generates key pairs, computes shared secrets, and translates Kyber ranks and Dilithium levels to
// and from the number stored as their parameters. An operation opens a OneShot frame on the
// factory, hands it the algorithm object the factory makes, and calls that object once. setParam
// and getParam mirror each other and must change together.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

constexpr zov::OneShotStyle kCallAgain{};
constexpr zov::OneShotStyle kInPlace{.callAgain = false};

// An unreadable number counts as 0, which getParam then turns into its default.
long valueOrZero(const ZOVASNInteger& parameters) {
    long value = 0;
    return parameters.get_value(value) == 0 ? value : 0;
}

}  // namespace

// A goes into both the method's name and the factory call, so two uses with the same A but another
// Type define overloads. The frame is a named local because it must outlive the call to
// generateKeyPair.
#define ZOV_DEFINE_KEY_PAIR(A, Type, argument, traceName, style)                                \
    ZOVKRYKeyPair ZOVKRYUtility::generateKeyPair_##A(Type argument, const Factory* factory) {   \
        const zov::OneShot frame(traceName, factory, style);                                    \
        return frame.own(frame->make_##A##_PublicKeyGenAlgorithm(argument))->generateKeyPair(); \
    }
ZOV_DEFINE_KEY_PAIR(RSA, unsigned long, bits, "generateKeyPair_RSA", kCallAgain)
ZOV_DEFINE_KEY_PAIR(DSA, unsigned long, bits, "generateKeyPair_DSA", kCallAgain)
ZOV_DEFINE_KEY_PAIR(DSA, const ZOVASNDssParms&, parameters, "generateKeyPair_DSA(ZOVASNDssParms)", kCallAgain)
ZOV_DEFINE_KEY_PAIR(ECDSA, unsigned long, bits, "generateKeyPair_ECDSA", kCallAgain)
ZOV_DEFINE_KEY_PAIR(ECDSA, const ZOVASNECParameters&, parameters, "generateKeyPair_ECDSA", kCallAgain)
ZOV_DEFINE_KEY_PAIR(ECDHE, const ZOVASNECParameters&, parameters, "generateKeyPair_ECDHE(ZOVASNECParameters)", kInPlace)
ZOV_DEFINE_KEY_PAIR(DH, unsigned long, bits, "generateDHSecretRequest(bits)", kInPlace)
ZOV_DEFINE_KEY_PAIR(DH, const ZOVASNDHParms&, parameters, "generateDHSecretRequest(ZOVASNDHParms)", kInPlace)
ZOV_DEFINE_KEY_PAIR(Kyber, const ZOVASNKyberParms&, parameters, "generateKeyPair_Kyber", kInPlace)
ZOV_DEFINE_KEY_PAIR(Dilithium, const ZOVASNDilithiumParms&, parameters,
                    "generateKeyPair_Dilithium(ZOVASNDilithiumParms)", kInPlace)

ZOVKRYKey ZOVKRYUtility::generatePublicKeySharedSecret(const ZOVKRYKey& privateKey, const ZOVKRYKey& peerPublicKey,
                                                       const Factory* factory) {
    const zov::OneShot frame(__func__, factory, kInPlace);
    ZOVKRYPublicKeyComputeAlgorithm* agreement = nullptr;
    // The peer's key picks the algorithm; the private key comes in at the computation.
    if (peerPublicKey.getAlgorithm() == ZOVKRYKey::ALGORITHM_DH) {
        agreement = frame->make_DH_PublicKeyComputeAlgorithm(peerPublicKey);
    } else if (peerPublicKey.getAlgorithm() == ZOVKRYKey::ALGORITHM_EC) {
        agreement = frame->make_ECDH_PublicKeyComputeAlgorithm(peerPublicKey);
    }
    return frame.own(agreement)->computeSharedSecret(privateKey);
}

void ZOVKRYUtility::setParam(ZOVASNKyberParms& parameters, unsigned int rank) {
    // The stored number is 256 times the rank: 2 gives 512 and 4 gives 1024, while any other
    // value, 0 included, counts as 3 and gives 768.
    ZOV_CHECK_ASN(parameters.set_value(256L * (rank == 2 || rank == 4 ? rank : 3)));
}

void ZOVKRYUtility::setParam(ZOVASNDilithiumParms& parameters, unsigned int level) {
    // Level 5 is stored as 512 and any other as 256, which reads back as 3; a level of 2 therefore
    // returns as 3.
    ZOV_CHECK_ASN(parameters.set_value(level == 5 ? 512L : 256L));
}

unsigned int ZOVKRYUtility::getParam(const ZOVASNKyberParms& parameters) {
    // 768 has no case of its own: it shares the default with unknown and unreadable numbers.
    switch (valueOrZero(parameters)) {
        case 512: return 2;
        case 1024: return 4;
        default: return 3;
    }
}

unsigned int ZOVKRYUtility::getParam(const ZOVASNDilithiumParms& parameters) {
    return valueOrZero(parameters) == 512 ? 5 : 3;
}

// Gives the stored number itself, without the default of getParam: 768 for rank 3, and 0 if it
// cannot be read.
long ZOVKRYUtility::getKeySize(const ZOVASNKyberParms& parameters) { return valueOrZero(parameters); }
