// The encodings of a certificate and of a CRL as their issuers signed them. The library and the back ends share this
// header; it is not installed.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <optional>
#include <span>

class ZOVASNAlgorithmID;
class ZOVASNCertificateList;
class ZOVASNSubjectPublicKeyInfo;
class ZOVASNx500Name;
class ZOVASNx509Certificate;

namespace zov {

/// As ZOVASNUtility::getDEREncoding, but a signed part that was decoded, and has not been changed since, keeps the
/// bytes that it was decoded from. Encoding it anew would drop an explicit DEFAULT, and so break the signature. Path
/// validation knows a certificate by these bytes, however it came. A CRL's bytes take its entries as they stand, so
/// that handing them out for writing through get_value keeps the bytes while nothing else has changed.
ZOV_API ZOVBuffer exactEncoding(const ZOVASNx509Certificate& certificate);
ZOV_API ZOVBuffer exactEncoding(const ZOVASNCertificateList& crl);

/// The octets within its certificate's signed part that the issuer or the subject was read from, where they are what
/// ZOVASNUtility::getDEREncoding gives for it: the part is as read and writing the name gives back those octets.
/// Nothing for any other name, or where that does not hold. The octets are borrowed from the signed part's
/// savedEncoding, and stand for the name only until the certificate changes or is read again.
ZOV_API std::optional<std::span<const unsigned char>> derAsRead(const ZOVASNx500Name& name);

/// The same for a certificate's key: the octets that its subjectPublicKeyInfo was read from, borrowed as above while
/// the part is as read and writing the key gives them back; else none, as for a key outside a certificate's signed
/// part, such as a request's or one read alone, which keeps no octets of its own. Empty for none, as a key's DER never
/// is.
ZOV_API std::span<const unsigned char> derAsRead(const ZOVASNSubjectPublicKeyInfo& info);

/// The same for the algorithm of a certificate's signed part, its `signature` field.
ZOV_API std::span<const unsigned char> derAsRead(const ZOVASNAlgorithmID& signature);

/// Whether the name's last read succeeded and nothing at or below it has changed since: the mark whose roads (setters,
/// writable pointers, hooks of every kind, reading again) are stated at it, in asnbase.h. What is derived from a name
/// read may be kept while this holds.
ZOV_API bool standsAsRead(const ZOVASNx500Name& name) noexcept;

/// A name's DER: the octets of derAsRead where there are such, else its encoding, which is put in `encoded` and which
/// the result then lies in. Throws ZOVASNException where the name cannot be encoded.
ZOV_API std::span<const unsigned char> derAsReadOrEncoded(const ZOVASNx500Name& name, ZOVBuffer& encoded);

/// The fields of a TBSCertificate up to its key, each with its identifier and length octets, as they lie within `tbs`,
/// the element of the part (RFC 5280, 4.1). Nothing where `tbs` does not begin with them all, each element up to the
/// key with the identifier and length octets that DER gives it.
struct SignedPartFields {
    Bytes serialNumber, signature, issuer, validity, subject, subjectPublicKeyInfo;
};
std::optional<SignedPartFields> signedPartFields(Bytes tbs) noexcept;

}  // namespace zov
