// Keys between their PKCS#1 and EC forms and the general containers.
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace {

// Puts RSA keys into the PKCS#8 and X.509 containers by writing the DER of the whole key structure
// into the container's string field, beside the RSA identifier, and takes the point out of an EC
// SubjectPublicKeyInfo.
constexpr char kSource[] = "zovkryutility";

// RFC 3279, 2.3.1.
void setRsaEncryption(ZOVASNAlgorithmID& id) {
    ZOV_CHECK_ASN(id.algorithm.set_value(ZOVASNOID::VALUE_RSA));
    // The parameters are a NULL that is present, not a field left out.
    ZOVASNUtility::asncpy(id.parameters, ZOVASNNull());
}

}  // namespace

void ZOVKRYUtility::getZOVASNPrivateKeyInfo(const ZOVASNRSAPrivateKey& key, ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNPrivateKeyInfo");
    ZOV_CHECK_ASN(info.version.set_value(1L));
    setRsaEncryption(info.privateKeyAlgorithm);
    ZOVBuffer der = ZOVASNUtility::getDEREncoding(key);
    // The encoding holds the private exponent and the primes in clear.
    der.setSensitiveData();
    // Even if the caller did not build it so.
    info.privateKey.set_secure(ASN_SECURE);
    ZOV_CHECK_ASN(info.privateKey.set_value(der.bytes()));
}

void ZOVKRYUtility::getZOVASNSubjectPublicKeyInfo(const ZOVASNRSAPublicKey& key, ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNSubjectPublicKeyInfo");
    setRsaEncryption(info.algorithm);
    ZOV_CHECK_ASN(info.subjectPublicKey.set_value(ZOVASNUtility::getDEREncoding(key).get()));
}

void ZOVKRYUtility::getZOVASNECPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNBitString& point) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNECPublicKey");
    // The curve in the parameters is not looked at, and point is still untouched when this throws.
    if (!info.algorithm.algorithm.is_equal(ZOVASNOID::VALUE_EC_ecPublicKey)) ZOV_THROW(ZOVASNException, -1);
    ZOVASNUtility::asncpy(point, info.subjectPublicKey);
}
