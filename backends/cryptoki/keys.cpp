// Finding, naming and importing private keys.
#include "keys.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

namespace zov::cryptoki {
namespace {

// PKCS#11's big integers are unsigned.
Bytes magnitudeOf(const ZOVASNInteger& number) {
    // DER puts a zero octet before a number whose top bit is set, to keep it positive: 00 C1 05
    // becomes C1 05. One octet is always left, so zero stays 00. The result points into the
    // number.
    Bytes octets = number.bytes();
    while (octets.size() > 1 && octets.front() == 0) octets = octets.subspan(1);
    return octets;
}

void unwrap(const ZOVASNPrivateKeyInfo& info, ZOVASNObject& key) {
    // PKCS#8 wraps the algorithm's own structure in an octet string, so the key needs this second
    // decoding, into the class that the caller chose.
    ZOVASNCBuffer der(info.privateKey.bytes(), ASN_SECURE);
    if (key.read(der) != 0) fail(ZOVPKCS11_ERR_INVALID_KEY, "The private key does not decode");
}

void addRsaKey(Attributes& attributes, const ZOVASNPrivateKeyInfo& info) {
    ZOVASNRSAPrivateKey key(ASN_SECURE);
    unwrap(info, key);
    // RSA keys may decrypt as well as sign; EC keys get only the CKA_SIGN that addPrivateKey sets.
    attributes.addNumber(CKA_KEY_TYPE, CKK_RSA)
        .addFlag(CKA_DECRYPT, true)
        .add(CKA_MODULUS, magnitudeOf(key.modulus))
        .add(CKA_PUBLIC_EXPONENT, magnitudeOf(key.publicExponent))
        .add(CKA_PRIVATE_EXPONENT, magnitudeOf(key.privateExponent))
        .add(CKA_PRIME_1, magnitudeOf(key.prime1))
        .add(CKA_PRIME_2, magnitudeOf(key.prime2))
        .add(CKA_EXPONENT_1, magnitudeOf(key.exponent1))
        .add(CKA_EXPONENT_2, magnitudeOf(key.exponent2))
        .add(CKA_COEFFICIENT, magnitudeOf(key.coefficient));
}

void addEcKey(Attributes& attributes, const ZOVASNPrivateKeyInfo& info) {
    ZOVASNECPrivateKey key(ASN_SECURE);
    unwrap(info, key);
    // The curve stands in the identifier, in the key, or in both (RFC 5915, 3).
    const ZOVASNObject* curve = &info.privateKeyAlgorithm.parameters;
    // If both places name a curve, the one in the key wins.
    if (key.parameters.is_present()) curve = &key.parameters.value;
    if (!curve->is_present()) fail(ZOVPKCS11_ERR_INVALID_KEY, "The private key names no curve");
    // RFC 5915 stores the private value as an octet string, not as an INTEGER, so it has no sign
    // octet to strip and goes in unchanged.
    attributes.addNumber(CKA_KEY_TYPE, CKK_EC)
        .add(CKA_EC_PARAMS, ZOVASNUtility::getDEREncoding(*curve).bytes())
        .add(CKA_VALUE, key.privateKey.bytes());
}

// A pair stays listed, and so can be deleted, even if its key's size cannot be told.
unsigned long sizeOrZero(const ZOVKRYKey& key) {
    try {
        return key.getKeySizeInBits();
    } catch (const ZOVException&) {
        return 0;
    }
}

}  // namespace

// These attributes serve both as a search template and as the start of a new object. CKA_TOKEN
// keeps session objects out of a search and makes a created object permanent.
Attributes objectsOf(CK_OBJECT_CLASS objectClass) {
    Attributes attributes;
    attributes.addNumber(CKA_CLASS, objectClass).addFlag(CKA_TOKEN, true);
    if (objectClass == CKO_CERTIFICATE) attributes.addNumber(CKA_CERTIFICATE_TYPE, CKC_X_509);
    return attributes;
}

Attributes objectsOf(CK_OBJECT_CLASS objectClass, const ZOVBuffer& id) {
    Attributes attributes = objectsOf(objectClass);
    attributes.add(CKA_ID, id.bytes());
    return attributes;
}

CK_OBJECT_HANDLE findPrivateKey(const Token& token, const ZOVBuffer& id) {
    const std::vector<CK_OBJECT_HANDLE> keys = token.find(objectsOf(CKO_PRIVATE_KEY, id));
    if (keys.size() == 1) return keys.front();
    // Before a login private keys are usually hidden, so a missing login is reported ahead of "no
    // such key". Two keys with one CKA_ID are refused too, because nothing tells which of them
    // belongs to the certificate.
    token.requireLogin();
    fail(ZOVPKCS11_ERR_INVALID_OBJECTID, keys.empty() ? "The token has no such key" : "Several keys have one CKA_ID");
}

// The blob of this key is only a reference: token label, CKA_ID, size and subject. Its algorithm
// comes from the certificate's public key. idInRecord reads the reference back.
ZOVKRYKey keyRecord(const Token& token, const ZOVBuffer& id, const ZOVASNTBSCertificate& certificate) {
    const ZOVKRYKey publicKey(certificate.subjectPublicKeyInfo);
    const ZOVPKCS11ASNKeyRecord record(token.label(), id, sizeOrZero(publicKey),
                                       ZOVASNUtility::getDEREncoding(certificate.subject));
    return {ZOVKRYKey::TYPE_PRIVATE, publicKey.getAlgorithm(), ZOVKRYKey::FORMAT_PKCS11, record.getBuffer().get()};
}

ZOVBuffer idInRecord(const Token& token, const ZOVKRYKey& key) {
    const ZOVPKCS11ASNKeyRecord record(key.getKeyBlob());
    // A CKA_ID means something only on its own token, so the label is compared before the
    // identifier is handed out.
    if (record.getTokenLabel() != token.label()) {
        fail(ZOVPKCS11_ERR_TOKEN_LABEL_MISMATCH, "The key is on the token " + record.getTokenLabel());
    }
    return ZOVBuffer(record.getObjectId().bytes());
}

void addPrivateKey(Attributes& attributes, const ZOVKRYKey& key) {
    const bool isRsa = key.getAlgorithm() == ZOVKRYKey::ALGORITHM_RSA;
    // This check comes before anything is added, and it also turns away records of keys that are
    // already on a token. Past it, a key that is not RSA must be EC, on which the choice of
    // function below depends.
    if (key.getFormat() != ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER ||
        (!isRsa && key.getAlgorithm() != ZOVKRYKey::ALGORITHM_EC)) {
        fail(ZOVPKCS11_ERR_INVALID_KEY, "Only RSA and EC keys in PKCS#8 can be put on a token");
    }
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    key.getAsn(info);
    // Once imported, the key's value cannot be read back from the token, which is why
    // Change::placeKey checks a replacement against the old public key.
    attributes.addFlag(CKA_PRIVATE, true).addFlag(CKA_SENSITIVE, true).addFlag(CKA_EXTRACTABLE, false);
    attributes.addFlag(CKA_SIGN, true);
    (isRsa ? addRsaKey : addEcKey)(attributes, info);
}

}  // namespace zov::cryptoki
