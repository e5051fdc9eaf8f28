// The digests of RSASSA-PSS by name, by identifier and by their numbers in PKCS#11, which the inline PKCS#11 forms of
// ZOVASNUtility::encodePSSParams and decodePSSParams reach through encodePSSDigests and decodePSSDigests.
#include "asn1/digests.h"

#include <zov/asn1/asnoid.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Keeps one table that ties the name and identifier of each PSS digest to its PKCS#11 numbers.
// Encoding goes from two names to three numbers, and decoding goes from the numbers back to the
// names. A lookup that finds nothing traces the rejected value and throws. The message hash and
// the hash of the mask generation function are looked up separately, so they may differ.
constexpr char kSource[] = "zovasnutility";

using zov::Digest;

// The numbers are those of PKCS#11 3.0.
constexpr unsigned long kCkmRsaPkcsPss = 0x0D;
// Encoding replaces this number with kCkmRsaPkcsPss, but decoding accepts it when hashAlg is
// SHA-1's too.
constexpr unsigned long kCkmSha1RsaPkcsPss = 0x0E;

// The lookups return references into this array, so they stay valid for the whole run and two
// results can be compared by address. A number must not repeat within a column among the decodable
// rows, as the first match wins.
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

// `column` selects the field to compare, so one loop serves mechanism, hashAlg and mgf. Rows that
// are not decodable are passed over: 0x250 finds SHA256, while 0x2B0 throws although encoding
// gives it out for SHA3-256.
const Digest& digestNumbered(unsigned long Digest::*column, unsigned long number, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (digest.decodable && digest.*column == number) return digest;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::ASN, complaint << number);
    ZOV_THROW(ZOVException, ASN_INVALID_VALUE);
}

}  // namespace

template <class Exception>
const Digest& zov::digestNamed(const ZOVString& name, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (name.view() == digest.name) return digest;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::ASN, complaint << name.view());
    ZOV_THROW(Exception, ASN_INVALID_VALUE);
}

// The template's body is visible only in this source file, so other files can link only to the
// exception types instantiated here.
template const Digest& zov::digestNamed<ZOVException>(const ZOVString&, const char*);
template const Digest& zov::digestNamed<ZOVASNException>(const ZOVString&, const char*);

// Matches a row whether or not it is decodable, so the SHA-3 digests are found by identifier
// though not by number.
const Digest& zov::digestIdentified(const ZOVASNObjectID& identifier, const char* complaint) {
    for (const Digest& digest : kDigests) {
        if (identifier.is_equal(digest.identifier)) return digest;
    }
    zov::traceText(kSource, __LINE__, ZOVTrace::ASN, ZOVTrace::MESSAGE,
                   [&](std::ostream& out) { identifier.dump(out << complaint); });
    ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

// "SHA1" with "SHA256" gives mechanism 0x0D, hashAlg 0x220 and mgf 2. An unknown mgfHash throws
// after mechanism and hashAlg have been set.
void ZOVASNUtility::encodePSSDigests(const ZOVString& hash, const ZOVString& mgfHash, unsigned long& mechanism,
                                     unsigned long& hashAlg, unsigned long& mgf) {
    const Digest& digest = zov::digestNamed<ZOVException>(hash, "unknown PSS hash algorithm: ");
    // Callers know SHA-1 by the mechanism that does no hashing of its own.
    mechanism = digest.mechanism == kCkmSha1RsaPkcsPss ? kCkmRsaPkcsPss : digest.mechanism;
    hashAlg = digest.hashAlg;
    mgf = zov::digestNamed<ZOVException>(mgfHash, "unknown PSS mgf1Alg algorithm: ").mgf;
}

void ZOVASNUtility::decodePSSDigests(unsigned long mechanism, unsigned long hashAlg, unsigned long mgf, ZOVString& hash,
                                     ZOVString& mgfHash) {
    // Null means that the mechanism names no digest, which leaves the choice to hashAlg alone.
    const Digest* const implied =
        mechanism == kCkmRsaPkcsPss ? nullptr : &digestNumbered(&Digest::mechanism, mechanism, "unknown mechanism: ");
    hash = implied ? implied->name : "";
    const Digest& stated = digestNumbered(&Digest::hashAlg, hashAlg, "unknown hashAlg: ");
    // Both point into kDigests, so equal addresses mean the same digest. Mechanism 0x43 with
    // hashAlg 0x250 passes as SHA256, 0x43 with 0x260 throws, and 0x0D with 0x260 gives SHA384.
    if (implied && implied != &stated) {
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "missmatch hashAlg: " << implied->name << "!=" << stated.name);
        ZOV_THROW(ZOVException, ASN_INVALID_VALUE);
    }
    hash = stated.name;
    mgfHash = digestNumbered(&Digest::mgf, mgf, "unknown mgf: ").name;
}
