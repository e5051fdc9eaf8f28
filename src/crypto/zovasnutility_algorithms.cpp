// Algorithm identifiers by name, and the parameters of RSASSA-PSS in their ASN.1 form.
#include "zovkryutility_identifier.h"

#include "asn1/digests.h"
#include "internal/asn1/ber.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/algorithmid.h>

#include <climits>

namespace {

// Translates between algorithm names or keys and ASN.1 identifiers, and packs and unpacks the
// parameters of PSS. setAlgId takes the identifier from the name or, when the name is empty, from
// the key, and reports failure through its return value, while the PSS functions throw.
// encodePSSParams goes from digest names through alg2algId to one encoded object; decodePSSParams
// goes back from identifiers to names through digestIdentified and maskDigest.
constexpr char kSource[] = "zovasnutility";

// setAlgId returns this before it touches the identifier, so the caller's object is unchanged in
// that case.
constexpr int kNoSuchAlgorithm = 1;

// What a kind of key gets by default, and under its bare name.
struct KeyDefault {
    ZOVKRYKey::Algorithm algorithm;
    std::string_view name;
    zov::Arcs identifier;
};

// identifierFor searches this by key type and identifierNamed by name. A row with an empty name
// can be reached by key only, because setAlgId sends an empty name to identifierFor.
constexpr KeyDefault kKeyDefaults[] = {
    {ZOVKRYKey::ALGORITHM_RSA, "rsa", ZOVASNOID::VALUE_SHA1WithRSASignature},
    {ZOVKRYKey::ALGORITHM_DSA, "dsa", ZOVASNOID::VALUE_SHA1WithDSASignature},
    {ZOVKRYKey::ALGORITHM_DH, "dh", ZOVASNOID::VALUE_DiffieHellman},
    {ZOVKRYKey::ALGORITHM_EC, "ecdsa", ZOVASNOID::VALUE_EC_ecdsa_with_SHA256},
    {ZOVKRYKey::ALGORITHM_KYBER, "kyber", ZOVASNOID::VALUE_ZOV_Kyber},
    // The name "dilithium" is that of the signature with SHA-256.
    {ZOVKRYKey::ALGORITHM_DILITHIUM, "", ZOVASNOID::VALUE_ZOV_Dilithium},
};

// An empty result means that there is no key or that its type has no row; setAlgId turns it into
// kNoSuchAlgorithm.
zov::Arcs identifierFor(const ZOVKRYKey* key) {
    if (!key) {
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "setAlgId(0, NULL, ...)");
        return {};
    }
    for (const KeyDefault& row : kKeyDefaults) {
        if (row.algorithm == key->getAlgorithm()) return row.identifier;
    }
    zov::traceText(kSource, __LINE__, ZOVTrace::ASN, ZOVTrace::MESSAGE, [&](std::ostream& out) {
        ZOVKRYKey::dumpAlgorithm(out << "setAlgId keytype ", key->getAlgorithm()) << " - bad";
    });
    return {};
}

// The table comes before signatureNamed, so a bare "rsa" gives SHA-1 with RSA, whatever the case
// of its letters. Adding a row here therefore hides a signature of the same name.
zov::Arcs identifierNamed(std::string_view name) {
    for (const KeyDefault& row : kKeyDefaults) {
        if (zov::equalsIgnoringCase(row.name, name)) return row.identifier;
    }
    const zov::Arcs identifier = zov::signatureNamed(name);
    if (identifier.empty()) ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "setAlgId(" << name << ") - unknown");
    return identifier;
}

using zov::Digest;
using zov::digestIdentified;
using zov::digestNamed;

// The digest used inside MGF1 is named by the parameters of the mask algorithm, which are
// themselves an algorithm identifier. If it equals the digest of the message, that entry is
// returned without a second lookup. `hashIdentifier` serves only the trace.
const Digest& maskDigest(const ZOVASNAlgorithmID& mask, const ZOVASNObjectID& hashIdentifier, const Digest& hash) {
    if (!mask.algorithm.is_equal(ZOVASNOID::VALUE_MGF1)) {
        zov::traceText(kSource, __LINE__, ZOVTrace::ASN, ZOVTrace::MESSAGE,
                       [&](std::ostream& out) { mask.algorithm.dump(out << "unknown PSS.maskAlgorithm : "); });
        return hash;
    }
    ZOVASNAlgorithmID inner;
    ZOVASNUtility::asncpy(inner, mask.parameters);
    if (inner.algorithm.is_equal(hash.identifier)) return hash;
    zov::traceText(kSource, __LINE__, ZOVTrace::ASN, ZOVTrace::MESSAGE, [&](std::ostream& out) {
        hashIdentifier.dump(out << "PSS.hashAlgorithm : ");
        inner.algorithm.dump(out << " != ");
    });
    return digestIdentified(inner.algorithm, "unknown PSS mask algorithm: ");
}

}  // namespace

int ZOVASNUtility::setAlgId(ZOVASNAlgorithmID& id, const ZOVString& name, const ZOVKRYKey* key) {
    const zov::Arcs identifier = name.view().empty() ? identifierFor(key) : identifierNamed(name.view());
    if (identifier.empty()) return kNoSuchAlgorithm;
    // The algorithm is set before the parameters, so an error from the last step leaves the new
    // algorithm in place.
    ZOV_RETURN_IF_ERROR(id.algorithm.set_value(identifier));
    ZOVASNCBuffer null(zov::kNullElement, sizeof zov::kNullElement);
    return id.parameters.read(null);
}

// Sets the algorithm alone; whatever parameters `id` already has stay as they are.
void ZOVASNUtility::alg2algId(ZOVASNAlgorithmID& id, const ZOVString& digest) {
    ZOV_CHECK_ASN(
        id.algorithm.set_value(digestNamed<ZOVASNException>(digest, "unknown digest algorithm: ").identifier));
}

void ZOVASNUtility::encodePSSParams(ZOVASNObject& parameters, const ZOVString& hash, const ZOVString& mgfHash,
                                    const unsigned int& saltLength) {
    ZOVASNRSASSAPssParms pss;
    ZOVASNAlgorithmID digest;
    alg2algId(digest, hash);
    // This copy must come before the mask digest is handled, because `digest` is then reused and
    // may be overwritten.
    asncpy(pss.hashAlgorithm.value, digest);
    // When both names are the same, `digest` still holds the right identifier for the mask. Names
    // that differ only in case take the longer way through a second lookup.
    if (mgfHash.view() != hash.view()) {
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "PSS.hashAlgorithm : " << hash.view() << " != " << mgfHash.view());
        try {
            alg2algId(digest, mgfHash);
        } catch (const ZOVException&) {
            ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "unknown PSS mask algorithm: " << mgfHash.view());
            throw;
        }
    }
    ZOVASNAlgorithmID mask;
    ZOV_CHECK_ASN(mask.algorithm.set_value(ZOVASNOID::VALUE_MGF1));
    asncpy(mask.parameters, digest);
    asncpy(pss.maskGenAlgorithm.value, mask);

    // It would be written as a negative number.
    if (saltLength > INT_MAX) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    // The braces reject narrowing, so this compiles only where a long holds every unsigned int. A
    // length of 2147483647 gets here; 2147483648 has already thrown.
    ZOV_CHECK_ASN(pss.saltLength.value.set_value(long{saltLength}));
    ZOV_CHECK_ASN(pss.trailerField.value.set_value(1L));
    asncpy(parameters, pss);
}

void ZOVASNUtility::decodePSSParams(const ZOVASNObject& parameters, ZOVString& hash, ZOVString& mgfHash,
                                    unsigned int& saltLength) {
    ZOVASNRSASSAPssParms pss;
    // Absent parameters, NULL and the empty SEQUENCE all have no content.
    ZOVASNBuffer content;
    parameters.get_encoding(content);
    if (content.data_len == 0) {
        // `pss` keeps the values it was constructed with, and the reads below work on those.
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOVASNNull");
    } else {
        asncpy(pss, parameters);
    }

    ZOVASNAlgorithmID hashId;
    ZOV_CHECK_ASN(pss.hashAlgorithm.value.get_value(hashId));
    const Digest& digest = digestIdentified(hashId.algorithm, "unknown PSS algorithm: ");
    // The results are written as decoding proceeds, so an exception further down leaves `hash`,
    // and perhaps `mgfHash`, already changed.
    hash = digest.name;
    ZOVASNAlgorithmID maskId;
    ZOV_CHECK_ASN(pss.maskGenAlgorithm.value.get_value(maskId));
    mgfHash = maskDigest(maskId, hashId.algorithm, digest).name;

    long salt = 0;
    ZOV_CHECK_ASN(pss.saltLength.value.get_value(salt));
    // This must precede the cast, which would turn -1 into 4294967295.
    if (salt < 0) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    saltLength = static_cast<unsigned int>(salt);

    long trailer = 0;
    pss.trailerField.value.get_value(trailer);
    if (trailer != 1) ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "PSS.trailerField : " << trailer);
}
