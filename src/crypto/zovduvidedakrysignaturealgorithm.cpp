// The built-in RSA signature.
#include "zovduvidedakryhash.h"

#include "internal/asn1/ber.h"

#include <zov/crypto/zovduvidedakrysignaturealgorithm.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

using zov::BuiltInAlgorithm;
using zov::BuiltInHash;

namespace {

// Signs data with an RSA private key by hashing it, wrapping the digest in a DigestInfo and
// passing that to the RSA operation of ZOVKRYUtility. Updates only collect data in input_; the
// hash and the RSA step run in signDataFinal. That call does not clear input_, so signDataInit
// must come before each new message.
constexpr char kSource[] = "src/zovduvidedakrysignaturealgorithm";

// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }   (RFC 8017, 9.2), in DER with
// NULL parameters. For these hashes the algorithms differ only in the last arc (note 1 there).
ZOVASNBuffer digestInfo(const BuiltInHash& hash, const ZOVBuffer& digest) {
    using namespace zov;
    // The identifier has nine content bytes. The first two arcs share one, 2 * 40 + 16 = 0x60, and
    // 840 takes two, 0x86 0x48, since 6 * 128 + 72 = 840.
    const unsigned char algorithm[] = {
        kObjectIdIdentifier, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, hash.lastArc, kNullIdentifier, 0x00};
    const DerHeader algorithmHeader(kSequenceIdentifier, sizeof algorithm);
    const DerHeader digestHeader(kOctetStringIdentifier, hash.length);
    ZOVASNBuffer der;
    // The outer length covers both inner headers, so these are built before anything is written.
    // For SHA-256 it is 2 + 13 + 2 + 32 = 49, and the whole structure has 51 bytes. `digest` must
    // have exactly hash.length bytes, or the lengths would be wrong.
    DerHeader(kSequenceIdentifier, algorithmHeader.size() + sizeof algorithm + digestHeader.size() + hash.length)
        .appendTo(der);
    algorithmHeader.appendTo(der);
    der.append(Bytes(algorithm));
    digestHeader.appendTo(der);
    der.append(digest.bytes());
    return der;
}

}  // namespace

ZOVDuvidedaKRYSignatureAlgorithm::ZOVDuvidedaKRYSignatureAlgorithm(const ZOVKRYKey& key,
                                                                   const BuiltInAlgorithm::ID& algorithm)
    : key_(key), algorithm_(algorithm) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm::ctor");
    // Plain hash ids are refused, although BuiltInHash::of would accept them later. The test
    // relies on the signature ids being consecutive.
    if (algorithm < BuiltInAlgorithm::SHA256WithRSA || algorithm > BuiltInAlgorithm::SHA224WithRSA) {
        ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
    }
    // With a public key the RSA operation would encrypt, and that would pass for a signature.
    if (key.getType() != ZOVKRYKey::TYPE_PRIVATE) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
}

ZOVDuvidedaKRYSignatureAlgorithm::~ZOVDuvidedaKRYSignatureAlgorithm() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm::dtor");
}

ZOVBuffer ZOVDuvidedaKRYSignatureAlgorithm::signData(const ZOVASNCBuffer& data) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm::signData");
    // Drops data left from earlier updates, so the signature covers `data` alone.
    signDataInit();
    signDataUpdate(data);
    return signDataFinal();
}

void ZOVDuvidedaKRYSignatureAlgorithm::signDataInit() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm::signDataInit");
    input_.clear();
}

void ZOVDuvidedaKRYSignatureAlgorithm::signDataUpdate(const ZOVASNCBuffer& data) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm:signDataUpdate");
    input_.append(data);
}

ZOVBuffer ZOVDuvidedaKRYSignatureAlgorithm::signDataFinal() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYSignatureAlgorithm::signDataFinal");
    const BuiltInHash& hash = BuiltInHash::of(algorithm_);
    const ZOVBuffer digest = hash.makeHasher()->digestData(input_);
    // The DigestInfo goes out without padding from this class. The private key checked in the
    // constructor makes the result a signature.
    return ZOVKRYUtility::encryptData_RSAPKCS(key_, digestInfo(hash, digest), nullptr, nullptr);
}
