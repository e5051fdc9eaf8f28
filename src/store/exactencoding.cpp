// The encodings of a certificate and of a CRL as their issuers signed them.
#include "store/exactencoding.h"

#include "asn1/elements.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "zovstoreitems";

const ZOVASNBuffer& savedEncodingOf(const ZOVASNTBSCertificate& tbs) { return tbs.savedEncoding; }

template <class Body>
bool needsSavedEncoding(const Body& tbs, const ZOVASNBuffer& saved) {
    if (saved.data_len == 0) return false;
    ZOVASNBuffer der;
    return tbs.write(der) == 0 && ZOVASNCBuffer::compare(der, saved) != 0 && zov::savedEncodingIsCurrent(tbs);
}

// Certificates and CRLs alike are the signed part, the algorithm and the signature (RFC 5280, 4.1 and 5.1).
template <class Signed, class Body>
ZOVBuffer encodeAsSigned(const Signed& object, const Body& tbs) {
    // A certificate's bytes are held; a CRL's are put together once here.
    const ZOVASNBuffer& saved = savedEncodingOf(tbs);
    if (!object.is_present() || !needsSavedEncoding(tbs, saved)) return ZOVASNUtility::getDEREncoding(object);
    ZOVASNBuffer content;
    content.append(saved);
    ZOV_CHECK_ASN(object.signatureAlgorithm.write(content));
    ZOV_CHECK_ASN(object.signatureValue.write(content));

    ZOVASNAny element;
    ZOV_CHECK_ASN(zov::setConstructed(element, object.get_class(), object.get_tag(), content));
    return ZOVASNUtility::getDEREncoding(element);
}

}  // namespace

ZOVBuffer zov::exactEncoding(const ZOVASNx509Certificate& certificate) {
    return encodeAsSigned(certificate, certificate.tbsCertificate);
}

ZOVBuffer zov::exactEncoding(const ZOVASNCertificateList& crl) { return encodeAsSigned(crl, crl.tbsCertList); }
