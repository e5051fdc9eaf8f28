// One-shot digests and keyed digests.
#include "zovkryutility_oneshot.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/algorithmid.h>

namespace {

// Computes digests by two routes. The functions generated for each hash call their maker directly,
// while those that take a hash type look up the maker in a table and call it on the chosen
// factory. Overloads that take an algorithm identifier turn it into a type and join the second
// route.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

// Pointers to members, not to objects, so one row serves whichever factory a call ends up with.
struct HashMakers {
    ZOVASNOID::Type type;
    ZOVKRYDigestAlgorithm* (Factory::*plain)() const;
    ZOVKRYDigestAlgorithm* (Factory::*keyed)(const ZOVASNCBuffer&) const;
};

// One name fills all three fields, so type and makers cannot drift apart: `SHA1` pairs
// `SHA1DigestAlgorithm` with both SHA1 makers.
#define ZOV_HASH_ROW(H)                                                                                                \
    HashMakers {                                                                                                       \
        ZOVASNOID::H##DigestAlgorithm, &Factory::make_##H##_DigestAlgorithm, &Factory::make_##H##_KeyedDigestAlgorithm \
    }
// MD2 is left out: it is had only by asking for it by name, never because a message names it.
constexpr HashMakers kHashes[] = {
    ZOV_HASH_ROW(MD5),      ZOV_HASH_ROW(SHA1),     ZOV_HASH_ROW(SHA256),   ZOV_HASH_ROW(SHA384),
    ZOV_HASH_ROW(SHA512),   ZOV_HASH_ROW(SHA224),   ZOV_HASH_ROW(SHA3_224), ZOV_HASH_ROW(SHA3_256),
    ZOV_HASH_ROW(SHA3_384), ZOV_HASH_ROW(SHA3_512),
};

// The reference points into a static table and stays valid; a type without a row, such as MD2,
// ends in the exception.
const HashMakers& makersOf(ZOVASNOID::Type hash) {
    for (const HashMakers& makers : kHashes) {
        if (makers.type == hash) return makers;
    }
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
}

}  // namespace

// The overload with two buffers takes the key first, then the data.
#define ZOV_DEFINE_DIGESTS(H, named)                                                             \
    ZOVBuffer ZOVKRYUtility::digestData_##H(const ZOVASNCBuffer& data, const Factory* factory) { \
        const zov::OneShot frame(__func__, factory, {.namedRefusal = (named)});                  \
        return frame.own(frame->make_##H##_DigestAlgorithm())->digestData(data);                 \
    }                                                                                            \
    ZOVBuffer ZOVKRYUtility::digestData_##H(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data, \
                                            const Factory* factory) {                            \
        const zov::OneShot frame(__func__, factory, {.namedRefusal = (named)});                  \
        return frame.own(frame->make_##H##_KeyedDigestAlgorithm(key))->digestData(data);         \
    }
// The flag affects only the text of a refusal: empty for MD2, the function's name for SHA3_224.
ZOV_DEFINE_DIGESTS(MD2, false)
ZOV_DEFINE_DIGESTS(MD5, false)
ZOV_DEFINE_DIGESTS(SHA1, false)
ZOV_DEFINE_DIGESTS(SHA256, false)
ZOV_DEFINE_DIGESTS(SHA384, false)
ZOV_DEFINE_DIGESTS(SHA512, false)
ZOV_DEFINE_DIGESTS(SHA224, false)
ZOV_DEFINE_DIGESTS(SHA3_224, true)
ZOV_DEFINE_DIGESTS(SHA3_256, true)
ZOV_DEFINE_DIGESTS(SHA3_384, true)
ZOV_DEFINE_DIGESTS(SHA3_512, true)

ZOVKRYDigestAlgorithm* ZOVKRYUtility::digestAlg(ZOVASNOID::Type hash, const Factory* factory) {
    // Falling back on the default factory adds no second trace entry here.
    const zov::OneShot frame(__func__, factory, {.callAgain = false});
    // The outer parentheses are needed because a call binds tighter than `.*`. `release` passes
    // ownership on, so the caller must delete the result.
    return frame.own((*frame.*makersOf(hash).plain)()).release();
}

ZOVKRYDigestAlgorithm* ZOVKRYUtility::keyedDigestAlg(ZOVASNOID::Type hash, const ZOVASNCBuffer& key,
                                                     const Factory* factory) {
    const zov::OneShot frame(__func__, factory, {.callAgain = false});
    // The key is bound when the algorithm is made; later calls supply only data. The caller owns
    // the result here too.
    return frame.own((*frame.*makersOf(hash).keyed)(key)).release();
}

ZOVBuffer ZOVKRYUtility::digestData(ZOVASNOID::Type hash, const ZOVASNCBuffer& data, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "digestData");
    // Takes back the ownership that `digestAlg` released, so the algorithm is deleted even if
    // digesting throws.
    return std::unique_ptr<ZOVKRYDigestAlgorithm>(digestAlg(hash, factory))->digestData(data);
}

ZOVKRYDigestAlgorithm* ZOVKRYUtility::digestAlg(const ZOVASNAlgorithmID& hash, const Factory* factory) {
    // Only the object identifier counts; parameters in `hash` are not looked at.
    return digestAlg(ZOVASNOID::oid2Type(hash.algorithm), factory);
}

ZOVBuffer ZOVKRYUtility::digestData(const ZOVASNAlgorithmID& hash, const ZOVASNCBuffer& data, const Factory* factory) {
    return digestData(ZOVASNOID::oid2Type(hash.algorithm), data, factory);
}
