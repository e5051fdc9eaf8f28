// The schema of an OCSP request (RFC 6960, 4.1.1), and its builders.

#include <zov/ocsp/zovocsprequest.h>

#include "ocsp/ocspsupport.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Lays out the parts of an OCSP request and fills them in for one certificate. The constructors
// register members in the order in which they are encoded. The signed builder runs the unsigned
// one first, adds the requestor's name, and then signs the encoding of everything gathered so far.
// The CertID it relies on identifies the certificate by serial number and by hashes of its
// issuer's name and key.
constexpr char kSource[] = "src/zovocsp";

}  // namespace

ZOVASNOcspVersion::ZOVASNOcspVersion(ZOVASNSecurityType security) : ZOVASNExplicit(security) {
    value.set_default_value(ZOV_OCSP_V1);
}
ZOVASNOcspVersion::~ZOVASNOcspVersion() = default;

// ZOV_OCSP_NO_VERSION is accepted here as a default, but set_value refuses it as an actual
// version.
int ZOVASNOcspVersion::set_default_value(ZOVASNOcspVersionType version) {
    if (version != ZOV_OCSP_V1 && version != ZOV_OCSP_NO_VERSION) return ASN_INVALID_VALUE;
    return value.set_default_value(version);
}

int ZOVASNOcspVersion::set_value(ZOVASNOcspVersionType version) {
    return version == ZOV_OCSP_V1 ? value.set_value(version) : ASN_INVALID_VALUE;
}

int ZOVASNOcspVersion::get_value(ZOVASNOcspVersionType& version) const {
    long number = 0;
    ZOV_RETURN_IF_ERROR(value.get_value(number));
    // The output is assigned only after both the read and this check succeed, so a failing call
    // leaves the caller's variable as it was.
    if (number != ZOV_OCSP_V1) return ASN_INVALID_VALUE;
    version = ZOV_OCSP_V1;
    return 0;
}

ZOVString ZOVASNOcspVersion::getVersionString() const {
    ZOVASNOcspVersionType version{};
    // RFC 6960 encodes v1 as the integer 0, so "0" is the encoded number and not a sign of a
    // missing version.
    return get_value(version) == 0 ? "0" : "unknown";
}

ZOVASNOcspRequestCertID::ZOVASNOcspRequestCertID(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The fingerprint is a member too, but it is not registered and so has no place in the
    // encoding. A CertID taken from a response lacks it until the cache copies it over from the
    // request.
    register_members(*this, hashAlgorithm, issuerNameHash, issuerKeyHash, serialNumber);
}
ZOVASNOcspRequestCertID::~ZOVASNOcspRequestCertID() = default;

ZOVASNOcspRequestItem::ZOVASNOcspRequestItem(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, reqCert, optional(singleRequestExtensions));
}
ZOVASNOcspRequestItem::~ZOVASNOcspRequestItem() = default;

ZOVASNOcspRequestItemList::ZOVASNOcspRequestItemList(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNOcspRequestItemList::~ZOVASNOcspRequestItemList() = default;

ZOVASNOcspTBSRequest::ZOVASNOcspTBSRequest(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The order here is the order in the encoding, which is also what the signature covers.
    // Swapping two members would produce a request that responders cannot parse.
    register_members(*this, version, optional(requestorName), requestList, optional(requestExtensions));
}
ZOVASNOcspTBSRequest::~ZOVASNOcspTBSRequest() = default;

ZOVASNOcspCertList::ZOVASNOcspCertList(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNOcspCertList::~ZOVASNOcspCertList() = default;

ZOVASNOcspSignature::ZOVASNOcspSignature(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, signatureAlgorithm, signature, optional(certs));
}
ZOVASNOcspSignature::~ZOVASNOcspSignature() = default;

ZOVASNOcspRequest::ZOVASNOcspRequest(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, tbsRequest, optional(optionalSignature));
}
ZOVASNOcspRequest::~ZOVASNOcspRequest() = default;

void ZOVASNOcspRequestCertID::generateCertID(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                                             const ZOVASNAlgorithmID& hash, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspRequestCertID::generateCertID");
    ZOVASNUtility::asncpy(hashAlgorithm, hash);
    ZOVASNUtility::asncpy(serialNumber, cert.tbsCertificate.serialNumber);
    // The type is derived from this object's own copy of the algorithm, so the copy above has to
    // come first.
    const ZOVASNOID::Type type = ZOVASNOID::oid2Type(hashAlgorithm.algorithm);
    // The name comes from the issuer field of the certificate in question, while the key hash
    // below comes from the issuer's certificate. Both go through the same hash, and one other than
    // SHA-1 or MD5 throws ASN_INVALID_VALUE here.
    ZOV_CHECK_ASN(issuerNameHash.set_value(zov::hashOfName(cert.tbsCertificate.issuer, type, factory).bytes()));
    ZOV_CHECK_ASN(issuerKeyHash.set_value(zov::hashOfKey(issuer, type, factory).bytes()));
    // Taken over the whole certificate and with SHA-1 whatever hash the CertID uses. The response
    // cache makes it part of its key, so a CertID built in some other way must have it set before
    // it can match an entry.
    fingerprint = ZOVKRYUtility::digestData_SHA1(ZOVASNUtility::getDEREncoding(cert).get(), nullptr);
}

void ZOVASNOcspRequest::generateRequestExtensions(ZOVASNx509Extensions& extensions,
                                                  const ZOVKRYAlgorithmFactory* factory) {
    // With nonces switched off the list stays untouched, and the length is not even checked.
    if (!sendNonce) return;
    if (nonceLength < 1) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    const ZOVBuffer random = ZOVKRYUtility::generateRandomData(nonceLength, nullptr, factory);
    // The value is kept in the request object as well as in the extension, so it remains at hand
    // after the request has been encoded.
    ZOV_CHECK_ASN(nonce.set_value(random.bytes()));

    ZOVASNx509Extension& extension = *extensions.add_child();
    ZOV_CHECK_ASN(extension.extnID.set_value(ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce));
    // The extension carries the DER encoding of the nonce, with tag and length, and not the bare
    // random bytes.
    ZOV_CHECK_ASN(extension.extnValue.set_value(ZOVASNUtility::getDEREncoding(nonce).bytes()));
    ZOV_CHECK_ASN(extension.critical.set_value(false));
}

void ZOVASNOcspRequest::generateSingleUnsignedRequest(const ZOVASNx509Certificate& cert,
                                                      const ZOVASNx509Certificate& issuer,
                                                      const ZOVASNAlgorithmID& hashAlgorithm,
                                                      const ZOVKRYAlgorithmFactory* factory,
                                                      const ZOVASNx509Extensions* extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspRequest::generateSingleUnsignedRequest");
    ZOV_CHECK_ASN(tbsRequest.version.set_value(ZOV_OCSP_V1));
    // The item is appended, so a second call on the same object adds to the request instead of
    // replacing what it asks.
    tbsRequest.requestList.add_child()->reqCert.generateCertID(cert, issuer, hashAlgorithm, factory);

    ZOVASNx509Extensions& own = tbsRequest.requestExtensions.value;
    // A list from the caller takes the place of the generated extensions. Even an empty one means
    // that no nonce is added, whatever sendNonce says; only a null pointer leads to the generated
    // one.
    if (!extensions) return generateRequestExtensions(own, factory);
    // By index, since the caller's list may be this very one.
    for (unsigned int i = 0, count = extensions->size(); i < count; ++i) {
        // The count was read once, before the loop. If the list is this request's own, two
        // extensions become four and the loop ends, whereas a live size would grow with every
        // step.
        ZOVASNUtility::asncpy(*own.add_child(), *extensions->get_child(i));
    }
}

void ZOVASNOcspRequest::generateSingleSignedRequest(const ZOVASNx509Certificate& cert,
                                                    const ZOVASNx509Certificate& issuer, const ZOVKRYKey& signingKey,
                                                    const ZOVASNAlgorithmID& signatureAlgorithm,
                                                    const ZOVASNx509Certificate& signerCertificate,
                                                    const ZOVASNAlgorithmID& hashAlgorithm,
                                                    const ZOVKRYAlgorithmFactory* factory,
                                                    const ZOVASNx509Extensions* extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspRequest::generateSingleSignedRequest");
    // Must come before signing, since it fills the version, the CertID and the extensions that the
    // signature has to cover.
    generateSingleUnsignedRequest(cert, issuer, hashAlgorithm, factory, extensions);

    ZOVASNGeneralName& requestor = tbsRequest.requestorName.value;
    // RFC 6960 requires a signed request to name its requestor. Only the signer's subject is
    // taken; the optional certificate list in the signature is not filled here.
    ZOVASNUtility::asncpy(requestor.directoryName.value, signerCertificate.tbsCertificate.subject);
    ZOV_CHECK_ASN(requestor.select(GENERALNAME_directoryname));

    ZOVASNOcspSignature& signature = optionalSignature.value;
    // Signs the DER encoding of tbsRequest as it stands now, so any later change to the version,
    // names, items or extensions invalidates the signature.
    ZOVKRYUtility::signData(signingKey, signatureAlgorithm, ZOVASNUtility::getDEREncoding(tbsRequest).get(),
                            signature.signature, factory);
    // Lies outside the signed part, so it can be written after the signature without affecting it.
    ZOVASNUtility::asncpy(signature.signatureAlgorithm, signatureAlgorithm);
}
