// Keys to and from PrivateKeyInfo and SubjectPublicKeyInfo, and their sizes.
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

namespace {

// Moves keys between ZOVKRYKey and the two containers, leaving the encoding to the key's own
// getAsn and create. getPublicKey does more: it unpacks an RSA private key, copies the two public
// numbers and packs them up again. The size of a key in a container is found by building a
// ZOVKRYKey from it and asking that.
constexpr char kSource[] = "zovkryutility";

// Goes through octets because a modulus is far too long for the overload of get_value that yields
// a long.
void copyOctets(const ZOVASNInteger& source, ZOVASNInteger& target) {
    ZOVASNCBuffer octets;
    ZOV_CHECK_ASN(source.get_value(octets));
    ZOV_CHECK_ASN(target.set_value(octets.data, octets.data_len));
}

}  // namespace

void ZOVKRYUtility::convertPrivateKey(const ZOVKRYKey& key, ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertPrivateKey");
    key.getAsn(info);
}

ZOVKRYKey ZOVKRYUtility::convertPrivateKey(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertPrivateKey");
    return ZOVKRYKey::create(info);
}

void ZOVKRYUtility::convertPublicKey(const ZOVKRYKey& key, ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertPublicKey");
    key.getAsn(info);
}

ZOVKRYKey ZOVKRYUtility::convertPublicKey(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertPublicKey");
    return ZOVKRYKey::create(info);
}

ZOVKRYKey ZOVKRYUtility::getPublicKey(ZOVKRYKey& privateKey) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPublicKey");
    ZOVASNPrivateKeyInfo privateInfo(ASN_SECURE);
    privateKey.getAsn(privateInfo);
    // RSA alone works this way: its private structure carries the modulus and the public exponent,
    // so the public key can be copied out without any computation.
    if (privateKey.getAlgorithm() != ZOVKRYKey::ALGORITHM_RSA) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
    // Holds the private numbers too, hence secure; the structure for the public key below needs no
    // such mark.
    ZOVASNRSAPrivateKey numbers(ASN_SECURE);
    getZOVASNRSAPrivateKey(privateInfo, numbers);

    ZOVASNRSAPublicKey publicNumbers;
    copyOctets(numbers.modulus, publicNumbers.modulus);
    copyOctets(numbers.publicExponent, publicNumbers.publicExponent);
    ZOVASNSubjectPublicKeyInfo publicInfo;
    getZOVASNSubjectPublicKeyInfo(publicNumbers, publicInfo);
    return ZOVKRYKey::create(publicInfo);
}

unsigned long ZOVKRYUtility::getKeySizeInBits(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeySizeInBits(ZOVASNPrivateKeyInfo)");
    return ZOVKRYKey::create(info).getKeySizeInBits();
}

unsigned long ZOVKRYUtility::getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeySizeInBits(ZOVASNSubjectPublicKeyInfo)");
    return ZOVKRYKey::create(info).getKeySizeInBits();
}

unsigned long ZOVKRYUtility::getKeySizeInBits(const ZOVKRYKey& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeySizeInBits(ZOVKRYKey)");
    return key.getKeySizeInBits();
}

bool ZOVKRYUtility::isSelfIssued(const ZOVASNx509Certificate& certificate) {
    // Compares the two names and nothing else: equal names do not prove that the certificate was
    // signed with its own key.
    return ZOVASNx500Name::compare(certificate.tbsCertificate.subject, certificate.tbsCertificate.issuer) == 0;
}
