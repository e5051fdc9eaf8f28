// Keys to and from PrivateKeyInfo and SubjectPublicKeyInfo, and their sizes.
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "src/zovkryutility";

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
    return ZOVASNx500Name::compare(certificate.tbsCertificate.subject, certificate.tbsCertificate.issuer) == 0;
}
