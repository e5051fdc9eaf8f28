// Algorithm identifiers by name, and the parameters of RSASSA-PSS in their ASN.1 and PKCS#11 forms.
#include "zovkryutility_identifier.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/algorithmid.h>

#include <climits>

namespace {

constexpr char kSource[] = "zovasnutility";

constexpr int kNoSuchAlgorithm = 1;

// What a kind of key gets by default, and under its bare name.
struct KeyDefault {
    ZOVKRYKey::Algorithm algorithm;
    std::string_view name;
    zov::Arcs identifier;
};

constexpr KeyDefault kKeyDefaults[] = {
    {ZOVKRYKey::ALGORITHM_RSA, "rsa", ZOVASNOID::VALUE_SHA1WithRSASignature},
    {ZOVKRYKey::ALGORITHM_DSA, "dsa", ZOVASNOID::VALUE_SHA1WithDSASignature},
    {ZOVKRYKey::ALGORITHM_DH, "dh", ZOVASNOID::VALUE_DiffieHellman},
    {ZOVKRYKey::ALGORITHM_EC, "ecdsa", ZOVASNOID::VALUE_EC_ecdsa_with_SHA256},
    {ZOVKRYKey::ALGORITHM_KYBER, "kyber", ZOVASNOID::VALUE_ZOV_Kyber},
    // The name "dilithium" is that of the signature with SHA-256.
    {ZOVKRYKey::ALGORITHM_DILITHIUM, "", ZOVASNOID::VALUE_ZOV_Dilithium},
};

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

zov::Arcs identifierNamed(std::string_view name) {
    for (const KeyDefault& row : kKeyDefaults) {
        if (zov::equalsIgnoringCase(row.name, name)) return row.identifier;
    }
    const zov::Arcs identifier = zov::signatureNamed(name);
    if (identifier.empty()) ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "setAlgId(" << name << ") - unknown");
    return identifier;
}

// The numbers are those of PKCS#11 3.0.
constexpr unsigned long kCkmRsaPkcsPss = 0x0D;
constexpr unsigned long kCkmSha1RsaPkcsPss = 0x0E;

struct Digest {
    const char* name;
    zov::Arcs identifier;
    unsigned long mechanism;  // CKM_..._RSA_PKCS_PSS
    unsigned long hashAlg;    // CKM_...
    unsigned long mgf;        // CKG_MGF1_...
    bool decodable;           // From these numbers.
};

constexpr Digest kDigests[] = {
    {"SHA1", ZOVASNOID::VALUE_SHA1DigestAlgorithm, kCkmSha1RsaPkcsPss, 0x220, 1, true},
    {"SHA224", ZOVASNOID::VALUE_SHA224DigestAlgorithm, 0x47, 0x255, 5, true},
    {"SHA256", ZOVASNOID::VALUE_SHA256DigestAlgorithm, 0x43, 0x250, 2, true},
    {"SHA384", ZOVASNOID::VALUE_SHA384DigestAlgorithm, 0x44, 0x260, 3, true},
    {"SHA512", ZOVASNOID::VALUE_SHA512DigestAlgorithm, 0x45, 0x270, 4, true},
    {"SHA3-224", ZOVASNOID::VALUE_SHA3_224DigestAlgorithm, 0x67, 0x2B5, 6, false},
    {"SHA3-256", ZOVASNOID::VALUE_SHA3_256DigestAlgorithm, 0x63, 0x2B0, 7, false},
    {"SHA3-384", ZOVASNOID::VALUE_SHA3_384DigestAlgorithm, 0x64, 0x2C0, 8, false},
    {"SHA3-512", ZOVASNOID::VALUE_SHA3_512DigestAlgorithm, 0x65, 0x2D0, 9, false},
};

// Each lookup traces `complaint` with what it was given, and throws, when no digest matches.

template <class Exception>
const Digest& digestNamed(const ZOVString& name, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (name.view() == digest.name) return digest;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::ASN, complaint << name.view());
    ZOV_THROW(Exception, ASN_INVALID_VALUE);
}

const Digest& digestIdentified(const ZOVASNObjectID& identifier, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (identifier.is_equal(digest.identifier)) return digest;
    }
    zov::traceText(kSource, __LINE__, ZOVTrace::ASN, ZOVTrace::MESSAGE,
                   [&](std::ostream& out) { identifier.dump(out << complaint); });
    ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

const Digest& digestNumbered(unsigned long Digest::*column, unsigned long number, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (digest.decodable && digest.*column == number) return digest;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::ASN, complaint << number);
    ZOV_THROW(ZOVException, ASN_INVALID_VALUE);
}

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
    ZOV_RETURN_IF_ERROR(id.algorithm.set_value(identifier));
    static constexpr unsigned char kNull[] = {0x05, 0x00};
    ZOVASNCBuffer null(kNull, sizeof kNull);
    return id.parameters.read(null);
}

void ZOVASNUtility::alg2algId(ZOVASNAlgorithmID& id, const ZOVString& digest) {
    ZOV_CHECK_ASN(
        id.algorithm.set_value(digestNamed<ZOVASNException>(digest, "unknown digest algorithm: ").identifier));
}

void ZOVASNUtility::encodePSSParams(ZOVASNObject& parameters, const ZOVString& hash, const ZOVString& mgfHash,
                                    const unsigned int& saltLength) {
    ZOVASNRSASSAPssParms pss;
    ZOVASNAlgorithmID digest;
    alg2algId(digest, hash);
    asncpy(pss.hashAlgorithm.value, digest);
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
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOVASNNull");
    } else {
        asncpy(pss, parameters);
    }

    ZOVASNAlgorithmID hashId;
    ZOV_CHECK_ASN(pss.hashAlgorithm.value.get_value(hashId));
    const Digest& digest = digestIdentified(hashId.algorithm, "unknown PSS algorithm: ");
    hash = digest.name;
    ZOVASNAlgorithmID maskId;
    ZOV_CHECK_ASN(pss.maskGenAlgorithm.value.get_value(maskId));
    mgfHash = maskDigest(maskId, hashId.algorithm, digest).name;

    long salt = 0;
    ZOV_CHECK_ASN(pss.saltLength.value.get_value(salt));
    if (salt < 0) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    saltLength = static_cast<unsigned int>(salt);

    long trailer = 0;
    pss.trailerField.value.get_value(trailer);
    if (trailer != 1) ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "PSS.trailerField : " << trailer);
}

void ZOVASNUtility::encodePSSDigests(const ZOVString& hash, const ZOVString& mgfHash, unsigned long& mechanism,
                                     unsigned long& hashAlg, unsigned long& mgf) {
    const Digest& digest = digestNamed<ZOVException>(hash, "unknown PSS hash algorithm: ");
    // Callers know SHA-1 by the mechanism that does no hashing of its own.
    mechanism = digest.mechanism == kCkmSha1RsaPkcsPss ? kCkmRsaPkcsPss : digest.mechanism;
    hashAlg = digest.hashAlg;
    mgf = digestNamed<ZOVException>(mgfHash, "unknown PSS mgf1Alg algorithm: ").mgf;
}

void ZOVASNUtility::decodePSSDigests(unsigned long mechanism, unsigned long hashAlg, unsigned long mgf, ZOVString& hash,
                                     ZOVString& mgfHash) {
    const Digest* const implied =
        mechanism == kCkmRsaPkcsPss ? nullptr : &digestNumbered(&Digest::mechanism, mechanism, "unknown mechanism: ");
    hash = implied ? implied->name : "";
    const Digest& stated = digestNumbered(&Digest::hashAlg, hashAlg, "unknown hashAlg: ");
    if (implied && implied != &stated) {
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "missmatch hashAlg: " << implied->name << "!=" << stated.name);
        ZOV_THROW(ZOVException, ASN_INVALID_VALUE);
    }
    hash = stated.name;
    mgfHash = digestNumbered(&Digest::mgf, mgf, "unknown mgf: ").name;
}
