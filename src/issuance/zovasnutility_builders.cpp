// Building and signing certificates, requests and CRLs.
#include "issuance/signing.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <algorithm>
#include <vector>

namespace {

constexpr char kSource[] = "zovasnutility";

// These two codes have no names in the list of errors.
constexpr int kUnknownVersion = 1;
constexpr int kEmptyExtensions = 0;

void setCheckedVersion(ZOVASNVersion& field, ZOVASNx509VersionType version) {
    if (version < ZOV_X509_V1 || version > ZOV_X509_V3) ZOV_THROW(ZOVASNException, kUnknownVersion);
    ZOV_CHECK_ASN(field.set_value(version));
}

// A subject key identifier that is already in the list stays, even one that cannot be read.
// Without an issuer, the subject is its own authority.
void ensureKeyIdentifiers(ZOVASNx509Extensions& extensions, const ZOVASNSubjectPublicKeyInfo& subjectKey,
                          const ZOVASNx509Certificate* issuer) {
    ZOVASNOctetString keyId;
    try {
        ZOVASNUtility::getSkid(keyId, extensions);
    } catch (const ZOVException&) {
        ZOV_CHECK_ASN(keyId.set_value(ZOVUtility::generateObjectId(subjectKey).bytes()));
        ZOVASNUtility::setSkid(extensions, keyId, false);
    }
    if (issuer) {
        ZOVASNUtility::setAkid(extensions, *issuer);
    } else {
        ZOVASNUtility::setAkid(extensions, keyId);
    }
}

// RFC 5280, 4.2 allows each extension once. The CA's own would replace only the first copy, and a second
// basicConstraints would be signed as the requester wrote it.
void refuseRepeats(const ZOVASNx509Extensions& requested) {
    std::vector<const ZOVASNObjectID*> ids;
    ids.reserve(requested.size());
    for (const ZOVASNx509Extension& extension : requested) ids.push_back(&extension.extnID);
    const auto before = [](const auto* a, const auto* b) { return ZOVASNObjectID::compare(*a, *b) < 0; };
    const auto same = [](const auto* a, const auto* b) { return ZOVASNObjectID::compare(*a, *b) == 0; };
    std::sort(ids.begin(), ids.end(), before);
    if (std::adjacent_find(ids.begin(), ids.end(), same) != ids.end()) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

// Leaves the field alone if the list has no element. An OPTIONAL list with an unfinished element encodes as nothing,
// which must not pass for "no extensions" or "nobody is revoked".
void copyElements(ZOVASNObject& field, const ZOVASNComposite& list) {
    if (list.children().empty()) return;
    if (!list.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    ZOVASNUtility::asncpy(field, list);
}

void signCrl(ZOVASNCertificateList& crl, const ZOVKRYKey& key, const ZOVKRYAlgorithmFactory* factory) {
    ZOVASNBuffer der;
    ZOV_CHECK_ASN(crl.tbsCertList.write(der));
    ZOVKRYUtility::signData(key, crl.signatureAlgorithm, der, crl.signatureValue, factory);
}

}  // namespace

void zov::signOrPlaceholder(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVBuffer& der,
                            ZOVASNBitString& signature, const ZOVKRYAlgorithmFactory* factory) {
    if (algorithm.algorithm.is_equal(ZOVASNOID::VALUE_DiffieHellman)) {
        constexpr unsigned char kZero = 0;
        ZOV_CHECK_ASN(signature.set_value(&kZero, 1));
    } else {
        ZOVKRYUtility::signData(key, algorithm, der.get(), signature, factory);
    }
}

// Certificates

void ZOVASNUtility::makeCertificate(ZOVASNx509Certificate& certificate, const ZOVKRYKey& signingKey,
                                    const ZOVASNAlgorithmID& algorithm, const ZOVASNVersion& version,
                                    const ZOVASNInteger& serial, const ZOVASNx500Name& issuer,
                                    const ZOVASNx500Name& subject, const ZOVASNSubjectPublicKeyInfo& subjectKey,
                                    const ZOVASNValidity& validity, const ZOVASNx509Extensions& extensions,
                                    const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCertificate");
    ZOVASNTBSCertificate tbs;
    asncpy(tbs.version, version);
    asncpy(tbs.serialNumber, serial);
    asncpy(tbs.signature, algorithm);
    asncpy(tbs.issuer, issuer);
    asncpy(tbs.validity, validity);
    asncpy(tbs.subject, subject);
    asncpy(tbs.subjectPublicKeyInfo, subjectKey);
    copyElements(tbs.extensions.value, extensions);

    const ZOVBuffer der = getDEREncoding(tbs);
    ZOVASNBitString signature;
    zov::signOrPlaceholder(signingKey, algorithm, der, signature, factory);

    // The arguments may be parts of the certificate itself, so from here on only the copies are used.
    setDEREncoding(der.get(), certificate.tbsCertificate);
    asncpy(certificate.signatureAlgorithm, tbs.signature);
    asncpy(certificate.signatureValue, signature);
}

int ZOVASNUtility::makeCert(ZOVASNx509Certificate& certificate, const ZOVKRYKey& publicKey, const ZOVKRYKey& signingKey,
                            const ZOVString& subject, const ZOVString& algorithm, const ZOVASNx509VersionType& version,
                            const ZOVString& serial, const ZOVASNx509Certificate* issuer, unsigned int days,
                            const ZOVASNCBuffer* extensions, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCert");
    ZOVASNTBSCertificate draft;
    publicKey.getAsn(draft.subjectPublicKeyInfo);
    ZOV_CHECK_ASN(setAlgId(draft.signature, algorithm, &signingKey));
    setCheckedVersion(draft.version, version);
    makeSerialNumber(draft.serialNumber, serial);
    makeCertificateValidity(draft.validity, days);

    // Not the draft's own list, which is OPTIONAL and would take bytes of another type for its absence.
    ZOVASNx509Extensions list;
    if (extensions) {
        setDEREncoding(*extensions, list);
        if (list.size() == 0) ZOV_THROW(ZOVASNException, kEmptyExtensions);
    }
    setRFC2253CName(draft.subject, subject, false);
    ensureKeyIdentifiers(list, draft.subjectPublicKeyInfo, issuer);

    makeCertificate(certificate, signingKey, draft.signature, draft.version, draft.serialNumber,
                    issuer ? issuer->tbsCertificate.subject : draft.subject, draft.subject, draft.subjectPublicKeyInfo,
                    draft.validity, list, factory);
    return 0;
}

int ZOVASNUtility::makeCertKey(ZOVASNx509Certificate& certificate, ZOVKRYKey& privateKey, const ZOVString& subject,
                               const ZOVString& algorithm, unsigned int bits, const ZOVASNCBuffer* parameters,
                               const ZOVASNx509VersionType& version, const ZOVString& serial,
                               const ZOVASNx509Certificate* issuer, const ZOVKRYKey* signingKey, unsigned int days,
                               const ZOVASNCBuffer* extensions, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCertKey");
    // `privateKey` changes last: it may be the signing key, or belong to a certificate that a failure leaves in place.
    ZOVKRYKey newKey, publicKey;
    ZOV_RETURN_IF_ERROR(makeKeyPair(newKey, publicKey, algorithm, bits, parameters, factory));
    makeCert(certificate, publicKey, signingKey ? *signingKey : newKey, subject, algorithm, version, serial, issuer,
             days, extensions, factory);
    privateKey = newKey;
    return 0;
}

int ZOVASNUtility::issueCert(ZOVASNx509Certificate& certificate, const ZOVASNCertificationRequest& request,
                             const ZOVASNx509Certificate& caCertificate, const ZOVKRYKey& caKey,
                             const ZOVASNx509VersionType& version, const ZOVString& serial, unsigned int days,
                             const ZOVASNCBuffer* extensions, bool takeExtensions, const ZOVString& algorithm,
                             const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "issueCert");
    ZOVASNTBSCertificate draft;
    setCheckedVersion(draft.version, version);
    makeSerialNumber(draft.serialNumber, serial);
    makeCertificateValidity(draft.validity, days);
    ZOV_CHECK_ASN(setAlgId(draft.signature, algorithm, &caKey));

    const ZOVASNCertificationRequestInfo& info = request.certificationRequestInfo;
    ZOVASNx509Extensions list;
    if (takeExtensions) {
        extensionsFromAttributes(info.attributes.value, list);
        refuseRepeats(list);
        if (extensions) {
            ZOVASNx509Extensions own;
            setDEREncoding(*extensions, own);
            mergeExtensions(own, list);
        }
    }
    const ZOVASNx500Name& caName = caCertificate.tbsCertificate.subject;
    const bool selfIssued = caName.size() == 0;
    ensureKeyIdentifiers(list, info.subjectPKInfo, selfIssued ? nullptr : &caCertificate);

    makeCertificate(certificate, caKey, draft.signature, draft.version, draft.serialNumber,
                    selfIssued ? info.subject : caName, info.subject, info.subjectPKInfo, draft.validity, list,
                    factory);
    return 0;
}

// Requests

int ZOVASNUtility::makeCertReq(ZOVASNCertificationRequest& request, const ZOVKRYKey& publicKey,
                               const ZOVKRYKey& privateKey, const ZOVString& subject, const ZOVString& algorithm,
                               const ZOVASNCBuffer* attributes, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCertReq");
    ZOVASNCertificationRequestInfo info;
    publicKey.getAsn(info.subjectPKInfo);
    ZOVASNAlgorithmID algorithmId;
    ZOV_CHECK_ASN(setAlgId(algorithmId, algorithm, &privateKey));
    setRFC2253CName(info.subject, subject, false);
    ZOV_CHECK_ASN(info.version.set_value(0));
    if (attributes) setDEREncoding(*attributes, info.attributes.value);

    const ZOVBuffer der = getDEREncoding(info);
    ZOVASNBitString signature;
    zov::signOrPlaceholder(privateKey, algorithmId, der, signature, factory);

    setDEREncoding(der.get(), request.certificationRequestInfo);
    asncpy(request.signatureAlgorithm, algorithmId);
    asncpy(request.signature, signature);
    return 0;
}

int ZOVASNUtility::makeCertReqKey(ZOVASNCertificationRequest& request, ZOVKRYKey& privateKey, const ZOVString& subject,
                                  const ZOVString& algorithm, unsigned int bits, const ZOVASNCBuffer* parameters,
                                  const ZOVASNCBuffer* attributes, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCertReqKey");
    ZOVKRYKey newKey, publicKey;
    ZOV_RETURN_IF_ERROR(makeKeyPair(newKey, publicKey, algorithm, bits, parameters, factory));
    makeCertReq(request, publicKey, newKey, subject, algorithm, attributes, factory);
    privateKey = newKey;
    return 0;
}

void ZOVASNUtility::buildCertificationRequestInfo(ZOVASNCertificationRequestInfo& info, const ZOVASNx500Name& subject,
                                                  const ZOVASNSubjectPublicKeyInfo& subjectKey,
                                                  const ZOVASNAttributes& attributes) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "buildCertificationRequestInfo");
    ZOV_CHECK_ASN(info.version.set_value(0));
    asncpy(info.subject, subject);
    asncpy(info.subjectPKInfo, subjectKey);
    // An empty OPTIONAL set has no encoding to copy, but a request always has the field.
    if (attributes.size() == 0) {
        ZOV_CHECK_ASN(info.attributes.value.empty());
    } else {
        asncpy(info.attributes.value, attributes);
    }
}

void ZOVASNUtility::buildCertificationRequestInfo(ZOVASNCertificationRequestInfo& info,
                                                  const ZOVASNx509Certificate& certificate,
                                                  const ZOVASNAttributes& attributes) {
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    buildCertificationRequestInfo(info, tbs.subject, tbs.subjectPublicKeyInfo, attributes);
}

void ZOVASNUtility::buildCertificationRequest(ZOVASNCertificationRequest& request,
                                              const ZOVASNCertificationRequestInfo& info,
                                              const ZOVASNAlgorithmID& algorithm, const ZOVASNBitString& signature) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "buildCertificationRequest()");
    asncpy(request.certificationRequestInfo, info);
    asncpy(request.signatureAlgorithm, algorithm);
    asncpy(request.signature, signature);
}

// CRLs

void ZOVASNUtility::buildTBSCRL(ZOVASNTBSCertList& tbs, const ZOVASNx500Name& issuer, const ZOVASNMerinTime& thisUpdate,
                                const unsigned long* version, const ZOVASNMerinTime* nextUpdate,
                                const ZOVASNRevokedCertificates* revoked, const ZOVASNx509Extensions* extensions) {
    asncpy(tbs.issuer, issuer);
    asncpy(tbs.thisUpdate, thisUpdate);
    if (nextUpdate) asncpy(tbs.nextUpdate, *nextUpdate);
    if (version) ZOV_CHECK_ASN(tbs.version.set_value(static_cast<long>(*version)));
    if (revoked) copyElements(tbs.revokedCertificates, *revoked);
    ZOV_CHECK_ASN(tbs.crlExtensions.value.set_empty_permitted(false));
    if (extensions) copyElements(tbs.crlExtensions.value, *extensions);
}

void ZOVASNUtility::buildCRL(ZOVASNCertificateList& crl, const ZOVKRYKey& signingKey, const ZOVASNx500Name& issuer,
                             const ZOVASNMerinTime& thisUpdate, const ZOVKRYAlgorithmFactory& factory,
                             const unsigned long& version, const ZOVASNMerinTime& nextUpdate,
                             const ZOVASNAlgorithmID& tbsAlgorithm, const ZOVASNAlgorithmID& algorithm,
                             const ZOVASNRevokedCertificates& revoked, const ZOVASNx509Extensions& extensions) {
    buildTBSCRL(crl.tbsCertList, issuer, thisUpdate, &version, &nextUpdate, &revoked, &extensions);
    asncpy(crl.signatureAlgorithm, algorithm);
    asncpy(crl.tbsCertList.signature, tbsAlgorithm);
    signCrl(crl, signingKey, &factory);
}

void ZOVASNUtility::buildCRL(ZOVASNCertificateList& crl, const ZOVKRYKey& signingKey, const ZOVASNx500Name& issuer,
                             const ZOVASNMerinTime& thisUpdate, const ZOVKRYAlgorithmFactory* factory,
                             const unsigned long* version, const ZOVASNMerinTime* nextUpdate,
                             const ZOVASNObjectID* tbsAlgorithm, const ZOVASNObjectID* algorithm,
                             const ZOVASNRevokedCertificates* revoked, const ZOVASNx509Extensions* extensions) {
    buildTBSCRL(crl.tbsCertList, issuer, thisUpdate, version, nextUpdate, revoked, extensions);
    if (!tbsAlgorithm && !algorithm) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    asncpy(crl.signatureAlgorithm.algorithm, algorithm ? *algorithm : *tbsAlgorithm);
    asncpy(crl.tbsCertList.signature.algorithm, tbsAlgorithm ? *tbsAlgorithm : *algorithm);
    signCrl(crl, signingKey, factory);
}
