// Signing a pending request, and the placeholder certificate that carries one (docs/placeholder-certificate.md).
#include <zov/store/zovstoreitems.h>

#include "internal/asn1/ber.h"
#include "issuance/extensions.h"
#include "issuance/signing.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "zovstoreitems";
constexpr unsigned int kPlaceholderDays = 365;

const ZOVASNx509Extension* findRequest(const ZOVASNx509Certificate& certificate) {
    return zov::findExtension(certificate.tbsCertificate.extensions.value, ZOVASNOID::VALUE_ZOV_CertificateRequest);
}

void chooseSignatureAlgorithm(ZOVASNAlgorithmID& algorithm, const ZOVKRYKey& key) {
    if (key.getAlgorithm() == ZOVKRYKey::ALGORITHM_DH) {
        ZOV_CHECK_ASN(ZOVASNUtility::setAlgId(algorithm, "dh", &key));
        return;
    }
    ZOVASNObjectID digest;
    ZOV_CHECK_ASN(digest.set_value(ZOVASNOID::VALUE_SHA256DigestAlgorithm));
    ZOVKRYKey::getSignatureAlg(algorithm, key.getAlgorithm(), digest);
    // RSA takes NULL parameters (RFC 4055, 5); DSA and ECDSA take none (RFC 5758, 3).
    if (key.getAlgorithm() == ZOVKRYKey::ALGORITHM_RSA) {
        ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(zov::Bytes(zov::kNullElement)), algorithm.parameters);
    }
}

}  // namespace

ZOVKeyCertReqItem::ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNx509Certificate& placeholder,
                                     const ZOVBuffer& label)
    : ZOVStoreItem(label), key_(key) {
    const ZOVASNx509Extension* const extension = findRequest(placeholder);
    if (!extension) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "The certificate carries no request");
    ZOVASNCertificationRequest request;
    ZOV_CHECK_ASN(zov::readExtensionValue(*extension, request));
    setCertificationRequest(request);
}

void ZOVKeyCertReqItem::signCertificationRequest(const ZOVKRYAlgorithmFactory* factory) {
    ZOVASNCertificationRequest request;
    getCertificationRequestInfo(request.certificationRequestInfo);
    const ZOVKRYKey key = key_.getKey();
    chooseSignatureAlgorithm(request.signatureAlgorithm, key);
    zov::signOrPlaceholder(key, request.signatureAlgorithm, info_, request.signature, factory);
    setCertificationRequest(request);
}

bool ZOVKeyCertReqItem::isCertRequestCertificate(const ZOVASNx509Certificate& certificate) {
    return findRequest(certificate) != nullptr;
}

void ZOVKeyCertReqItem::buildCertReqCertificate(ZOVASNx509Certificate& placeholder,
                                                const ZOVASNAlgorithmID& signatureAlgorithm,
                                                const ZOVASNCertificationRequest& request, const ZOVKRYKey& privateKey,
                                                const ZOVKRYAlgorithmFactory& factory) {
    const ZOVASNCertificationRequestInfo& info = request.certificationRequestInfo;
    ZOVASNx509Extensions extensions;
    ZOVASNUtility::extensionsFromAttributes(info.attributes.value, extensions);
    // If the request asks for this very extension, its value must not pass for the request.
    constexpr zov::Arcs kId = ZOVASNOID::VALUE_ZOV_CertificateRequest;
    ZOVASNx509Extension* const requested = zov::findExtension(extensions, kId);
    ZOVASNUtility::setExtension(requested ? requested : extensions.add_child(), request, kId.data(), kId.size(), false);

    ZOVASNVersion version;
    ZOV_CHECK_ASN(version.set_value(ZOV_X509_V3));
    // Random, because stores refuse two certificates with one issuer and serial number.
    ZOVASNInteger serial;
    ZOVASNUtility::makeSerialNumber(serial, "");
    ZOVASNValidity validity;
    ZOVASNUtility::makeCertificateValidity(validity, kPlaceholderDays);
    ZOVASNUtility::makeCertificate(placeholder, privateKey, signatureAlgorithm, version, serial, info.subject,
                                   info.subject, info.subjectPKInfo, validity, extensions, &factory);
}
