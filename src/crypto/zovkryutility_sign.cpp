// One-shot signing and verification.
#include "zovkryutility_oneshot.h"

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Signs or verifies in a single call: each function builds a OneShot from its own name and the
// factory, has it make the algorithm for the key, and runs that over the data. Two macros stamp
// out the signing and verifying pair for each combination of hash and key type. verifyData_ECDSA
// is built on the generated verifiers, while RSASSA-PSS is written out by hand because it also
// takes parameters.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

// Which of an algorithm's two operations give their name as the message of a refusal.
enum Named { kNeither, kSigning, kBoth };

}  // namespace

// The member part names the public functions, the maker part the factory methods. The order of
// Named matters, as its values are compared: kSigning, which is 1, passes the test for signing (1
// >= 1) but not the one for verifying (1 >= 2), kBoth passes both, and kNeither, which is 0,
// passes neither.
#define ZOV_DEFINE_SIGNATURE_AS(member, maker, named)                                                    \
    ZOVBuffer ZOVKRYUtility::signData_##member(const ZOVKRYKey& key, const ZOVASNCBuffer& data,          \
                                               const Factory* factory) {                                 \
        const zov::OneShot frame(__func__, factory, {.namedRefusal = (named) >= kSigning});              \
        return frame.own(frame->make_##maker##_SignatureAlgorithm(key))->signData(data);                 \
    }                                                                                                    \
    bool ZOVKRYUtility::verifyData_##member(const ZOVKRYKey& key, const ZOVASNCBuffer& data,             \
                                            const ZOVASNCBuffer& signature, const Factory* factory) {    \
        const zov::OneShot frame(__func__, factory, {.namedRefusal = (named) >= kBoth});                 \
        return frame.own(frame->make_##maker##_VerificationAlgorithm(key))->verifyData(data, signature); \
    }
// For algorithms whose functions and factory methods share one name. Dilithium needs the longer
// form, since its factory methods put the two parts the other way round, as in
// DilithiumWithSHA256.
#define ZOV_DEFINE_SIGNATURE(algorithm, named) ZOV_DEFINE_SIGNATURE_AS(algorithm, algorithm, named)

// Each line defines two members, here signData_MD2WithRSA and verifyData_MD2WithRSA, which a text
// search for the full names will not find.
ZOV_DEFINE_SIGNATURE(MD2WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(MD5WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(SHA1WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(SHA224WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(SHA256WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(SHA384WithRSA, kNeither)
ZOV_DEFINE_SIGNATURE(SHA512WithRSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA3_224WithRSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_256WithRSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_384WithRSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_512WithRSA, kBoth)

ZOV_DEFINE_SIGNATURE(SHA1WithDSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA224WithDSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA256WithDSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA384WithDSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA512WithDSA, kSigning)
ZOV_DEFINE_SIGNATURE(SHA3_224WithDSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_256WithDSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_384WithDSA, kBoth)
ZOV_DEFINE_SIGNATURE(SHA3_512WithDSA, kBoth)

ZOV_DEFINE_SIGNATURE(ECDSAWithSHA1, kSigning)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA224, kSigning)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA256, kSigning)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA384, kSigning)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA512, kSigning)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA3_224, kBoth)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA3_256, kBoth)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA3_384, kBoth)
ZOV_DEFINE_SIGNATURE(ECDSAWithSHA3_512, kBoth)

ZOV_DEFINE_SIGNATURE_AS(SHA256WithDilithium, DilithiumWithSHA256, kBoth)
ZOV_DEFINE_SIGNATURE_AS(SHA384WithDilithium, DilithiumWithSHA384, kBoth)
ZOV_DEFINE_SIGNATURE_AS(SHA512WithDilithium, DilithiumWithSHA512, kBoth)

bool ZOVKRYUtility::verifyData_ECDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                     const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "verifyData_ECDSA");
    // For signatures whose hash is not known: each verifier runs with its own hash until one
    // accepts. A SHA-224 signature is found on the fifth try, and a false result has cost all
    // nine. The list is separate from the macro lines above, so an ECDSA hash added there must be
    // added here too. An exception from one verifier ends the search.
    for (const auto verify :
         {verifyData_ECDSAWithSHA1, verifyData_ECDSAWithSHA256, verifyData_ECDSAWithSHA384, verifyData_ECDSAWithSHA512,
          verifyData_ECDSAWithSHA224, verifyData_ECDSAWithSHA3_224, verifyData_ECDSAWithSHA3_256,
          verifyData_ECDSAWithSHA3_384, verifyData_ECDSAWithSHA3_512}) {
        if (verify(key, data, signature, factory)) return true;
    }
    return false;
}

ZOVBuffer ZOVKRYUtility::signData_RSASSAPSS(const ZOVKRYKey& key, const ZOVASNObject& parameters,
                                            const ZOVASNCBuffer& data, const Factory* factory) {
    const zov::OneShot frame(__func__, factory, {.namedRefusal = true});
    return frame.own(frame->make_RSASSAPSS_SignatureAlgorithm(key, parameters))->signData(data);
}

bool ZOVKRYUtility::verifyData_RSASSAPSS(const ZOVKRYKey* key, const ZOVASNObject& parameters,
                                         const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                         const Factory* factory) {
    // The key is dereferenced below, so null is refused first, under a trace scope of its own
    // since no OneShot exists yet.
    if (!key) {
        ZOV_TRACE_SCOPE(ZOVTrace::KRY, __func__);
        ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, "verifyData_RSASSAPSS public key not set");
    }
    const zov::OneShot frame(__func__, factory, {.namedRefusal = true});
    return frame.own(frame->make_RSASSAPSS_VerificationAlgorithm(*key, parameters))->verifyData(data, signature);
}

bool ZOVKRYUtility::verifyData_RSASSAPSS(const ZOVKRYKey& key, const ZOVASNObject& parameters,
                                         const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                         const Factory* factory) {
    // The address of a reference is not null, so the refusal for a missing key cannot arise on
    // this path.
    return verifyData_RSASSAPSS(&key, parameters, data, signature, factory);
}
