// The flattened view: a certificate, a CRL or a public key as a list of tagged blocks, for callers that do not want to
// walk ASN.1 objects. ZOVASNUtility::getCertData and its neighbours fill the list.
#pragma once

#include <zov/runtime/zovmemory.h>
#include <zov/runtime/zovvector.h>

/// One element. A value that is absent or empty has none, and an id may occur several times.
struct veb_cert_data_elem_t {
    int id;               ///< A zov::CertElement.
    unsigned char* data;  ///< A block of its own, which the owner of the list releases with zov_free.
    unsigned int len;     ///< At least 1. It counts the NUL that ends a text.
};

namespace zov {

/// The ids of the elements. All are text unless they are said to be bytes. Hexadecimal is in lower case, identifiers
/// are dotted, and names are RFC 2253 text in UTF-8, but "," if they have no RDN.
enum CertElement : int {
    kElementDer = 600,                ///< Bytes: the whole certificate or CRL.
    kElementBase64 = 601,             ///< The same in Base64.
    kElementSerial = 602,             ///< "00:8f:01" for a certificate, "008f01" for each entry of a CRL.
    kElementSubject = 616,            ///< A name.
    kElementSubjectDer = 617,         ///< Bytes.
    kElementIssuer = 656,             ///< A name.
    kElementIssuerDer = 657,          ///< Bytes.
    kElementVersion = 660,            ///< "1", "2" or "3".
    kElementSignatureOid = 661,       ///< From the signed part.
    kElementKeyOid = 664,             ///< The key's algorithm.
    kElementKeyHex = 665,             ///< The key's whole BIT STRING element.
    kElementKeySize = 666,            ///< In bits, as ZOVKRYUtility::getKeySizeInBits counts them.
    kElementMd5 = 668,                ///< The certificate's fingerprint.
    kElementIssuerUniqueId = 669,     ///< Hexadecimal.
    kElementSubjectUniqueId = 670,    ///< Hexadecimal.
    kElementKeyUsage = 671,           ///< A decimal mask, in which digitalSignature is 1.
    kElementAltMail = 672,            ///< This and the next four are subject alternative names.
    kElementAltDns = 673,             ///< A host name.
    kElementAltDirectory = 674,       ///< A name.
    kElementAltUri = 675,             ///< A URI.
    kElementAltAddress = 676,         ///< The octets of an IP address, and a NUL unless the last of them is 0.
    kElementPolicy = 677,             ///< An identifier.
    kElementIsCa = 678,               ///< "1" or "0", if there are basic constraints.
    kElementPathLength = 679,         ///< Decimal, and only for a CA.
    kElementDistributionPoint = 680,  ///< A name or a URI.
    kElementStart = 681,              ///< notBefore or thisUpdate in UTC, as in "08:07:09 05-03-2024".
    kElementEnd = 682,                ///< notAfter or nextUpdate, likewise.
    kElementSha1 = 683,               ///< The certificate's fingerprint.
    kElementSha256 = 684,             ///< The certificate's fingerprint.
    kElementKeyPurpose = 685,         ///< An identifier from the extended key usage.
    kElementStartSeconds = 686,       ///< Since 1970, in decimal.
    kElementEndSeconds = 687,         ///< Since 1970, in decimal.
    kElementOcsp = 688,               ///< A responder's URI, or "OCSP unknown ..." for any other access description.
    kElementKeyInfoDer = 689,         ///< Bytes: the SubjectPublicKeyInfo.
    kElementSignatureName = 690,      ///< The registered name of kElementSignatureOid.
    kElementKeyName = 691,            ///< The registered name of kElementKeyOid.
    kElementExtension = 693,          ///< The registered name if any, ":" and the extnValue element in hexadecimal.
    kElementKey = 1000,               ///< Bytes: the bits of the public key.
};

}  // namespace zov
