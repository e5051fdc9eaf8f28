// A certificate's encoding as its issuer signed it.
#include "store/exactencoding.h"

#include "asn1/elements.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "zovstoreitems";

bool needsSavedEncoding(const ZOVASNTBSCertificate& tbs) {
    if (tbs.savedEncoding.data_len == 0) return false;
    ZOVASNBuffer der;
    return tbs.write(der) == 0 && ZOVASNCBuffer::compare(der, tbs.savedEncoding) != 0 &&
           zov::savedEncodingIsCurrent(tbs);
}

}  // namespace

ZOVBuffer zov::exactEncoding(const ZOVASNx509Certificate& certificate) {
    if (!certificate.is_present() || !needsSavedEncoding(certificate.tbsCertificate)) {
        return ZOVASNUtility::getDEREncoding(certificate);
    }
    ZOVASNBuffer content;
    content.append(certificate.tbsCertificate.savedEncoding);
    ZOV_CHECK_ASN(certificate.signatureAlgorithm.write(content));
    ZOV_CHECK_ASN(certificate.signatureValue.write(content));

    ZOVASNAny element;
    ZOV_CHECK_ASN(setConstructed(element, certificate.get_class(), certificate.get_tag(), content));
    return ZOVASNUtility::getDEREncoding(element);
}
