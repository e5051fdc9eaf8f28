// The flattened view of public keys, certificates and CRLs. Callers rely on the order of the elements.
#include "issuance/elementwriter.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

using namespace zov;

namespace {

constexpr char kSource[] = "zovasnutility";

Bytes octetsOf(const ZOVASNInteger& serial) {
    ZOVASNCBuffer octets;
    ZOV_CHECK_ASN(serial.get_value(octets));
    return octets.bytes();
}

ZOVString hexWithColons(Bytes octets) {
    const ZOVString digits = ZOVUtility::binaryToHexString(ZOVASNCBuffer(octets));
    std::string text;
    for (size_t i = 0; i < digits.length(); i += 2) {
        if (i > 0) text += ':';
        text += digits.view().substr(i, 2);
    }
    return text;
}

// RFC 3279, 2.3.2: such a DSA key has its issuer's parameters, so the certificate alone does not tell its size.
bool inheritsParameters(const ZOVASNAlgorithmID& id) {
    const bool isDsa = id.algorithm.is_equal(ZOVASNOID::VALUE_DSA) || id.algorithm.is_equal(ZOVASNOID::VALUE_DSA_NEW);
    return isDsa && !id.parameters.is_present();
}

}  // namespace

int ZOVASNUtility::getSpkiData(const ZOVASNSubjectPublicKeyInfo& key, ZOVVector<veb_cert_data_elem_t>& list) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getSpkiData");
    ElementWriter out(list);
    out.der(kElementKeyInfoDer, key);
    out.algorithm(kElementKeyOid, kElementKeyName, key.algorithm);
    out.hex(kElementKeyHex, getDEREncoding(key.subjectPublicKey).bytes());
    if (!inheritsParameters(key.algorithm)) {
        out.text(kElementKeySize, ZOVUtility::numToString(ZOVKRYUtility::getKeySizeInBits(key)));
    }
    out.bytes(kElementKey, getPkFromSpki(key));
    return 0;
}

int ZOVASNUtility::getCertData(const ZOVASNx509Certificate& certificate, ZOVVector<veb_cert_data_elem_t>& list) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getCertData");
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    const ZOVBuffer der = getDEREncoding(certificate);
    ElementWriter out(list);
    out.encoding(der);
    out.text(kElementSerial, hexWithColons(octetsOf(tbs.serialNumber)));
    out.der(kElementSubjectDer, tbs.subject);
    out.name(kElementSubject, tbs.subject);
    out.der(kElementIssuerDer, tbs.issuer);
    out.name(kElementIssuer, tbs.issuer);
    ZOV_CHECK_ASN(getSpkiData(tbs.subjectPublicKeyInfo, list));

    ZOVASNx509VersionType version = ZOV_X509_V1;
    ZOV_CHECK_ASN(tbs.version.get_value(version));
    out.number(kElementVersion, version + 1);
    out.algorithm(kElementSignatureOid, kElementSignatureName, tbs.signature);
    out.time(kElementStartSeconds, kElementStart, tbs.validity.notBefore);
    out.time(kElementEndSeconds, kElementEnd, tbs.validity.notAfter);

    out.hex(kElementMd5, ZOVKRYUtility::digestData_MD5(der.get(), nullptr).bytes());
    out.hex(kElementSha1, ZOVKRYUtility::digestData_SHA1(der.get(), nullptr).bytes());
    out.hex(kElementSha256, ZOVKRYUtility::digestData_SHA256(der.get(), nullptr).bytes());
    out.hex(kElementIssuerUniqueId, tbs.issuerUniqueID.value.bytes());
    out.hex(kElementSubjectUniqueId, tbs.subjectUniqueID.value.bytes());
    ZOV_CHECK_ASN(getExtensionData(certificate, list));
    return 0;
}

int ZOVASNUtility::getData(const ZOVASNCertificateList& crl, ZOVVector<veb_cert_data_elem_t>& list) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getData(ZOVASNCertificateList)");
    const ZOVASNTBSCertList& tbs = crl.tbsCertList;
    ElementWriter out(list);
    out.encoding(getDEREncoding(crl));
    if (tbs.revokedCertificates.is_present()) {
        ZOVASNRevokedCertificates entries;
        asncpy(entries, tbs.revokedCertificates);
        for (const ZOVASNRevokedCertificate& entry : entries) {
            out.hex(kElementSerial, octetsOf(entry.userCertificate));
            ZOV_CHECK_ASN(getExtensionData(entry.crlEntryExtensions, list));
        }
    }
    out.der(kElementIssuerDer, tbs.issuer);
    out.name(kElementIssuer, tbs.issuer);
    out.algorithm(kElementSignatureOid, kElementSignatureName, tbs.signature);
    out.time(kElementStartSeconds, kElementStart, tbs.thisUpdate);
    if (tbs.nextUpdate.is_present()) out.time(kElementEndSeconds, kElementEnd, tbs.nextUpdate);
    ZOV_CHECK_ASN(getExtensionData(tbs.crlExtensions.value, list));
    return 0;
}
