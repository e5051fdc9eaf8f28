// The encodings of a certificate and of a CRL as their issuers signed them.
#include "internal/x509/exactencoding.h"

#include "asn1/readstate.h"
#include "internal/asn1/ber.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <cstring>

namespace {

// The source that its failures have always named, which callers may look for.
constexpr char kSource[] = "zovstoreitems";

// Certificates and CRLs alike are the signed part, the algorithm and the signature (RFC 5280, 4.1 and 5.1).
template <class Signed>
ZOVBuffer wrapSigned(const Signed& object, const ZOVASNCBuffer& signedPart) {
    // The signed part is the bulk, and is copied once, straight into the element, as are the signature and the few
    // octets of its algorithm after it. The length octets go before them all, and their number is only known at the
    // end: room is left for as many as the signed part and the signature alone need, which the content cannot need
    // fewer of, and the content is moved only where its algorithm and the signature's header take it past that.
    constexpr std::size_t kRoomForTheAlgorithm = 64;
    const std::size_t signature = object.signatureValue.bytes().size();
    const std::size_t leastLength = ZOVASNCBuffer::checkedLength(0UL + signedPart.data_len + signature);
    const std::size_t guessed = zov::DerHeader(leastLength).size();

    ZOVASNBuffer element;
    element.reserve(zov::kLongestHeader + leastLength + kRoomForTheAlgorithm + zov::kLongestHeader);
    ZOV_CHECK_ASN(object.write_type(element));
    const std::size_t start = element.data_len;
    element.appendUninitialized(guessed);
    element.append(signedPart);
    ZOV_CHECK_ASN(object.signatureAlgorithm.write(element));
    ZOV_CHECK_ASN(object.signatureValue.write(element));

    const std::size_t contentLength = element.data_len - start - guessed;
    const zov::DerHeader header(ZOVASNCBuffer::checkedLength(contentLength));
    if (header.size() > guessed) {
        element.appendUninitialized(header.size() - guessed);
        unsigned char* const content = element.data + start + guessed;
        std::memmove(content + (header.size() - guessed), content, contentLength);
    }
    header.store(element.data + start);
    return ZOVBuffer(std::move(element));
}

}  // namespace

// The bytes that a signed part was read from are its DER encoding, or else what the issuer signed: either way they are
// the answer while they stand for it, and neither an encoding nor a decoding need show which.
ZOVBuffer zov::exactEncoding(const ZOVASNx509Certificate& certificate) {
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    if (!certificate.is_present() || !signedPartAsRead(tbs)) return ZOVASNUtility::getDEREncoding(certificate);
    return wrapSigned(certificate, tbs.savedEncoding);
}

ZOVBuffer zov::exactEncoding(const ZOVASNCertificateList& crl) {
    const ZOVASNBuffer saved = savedEncodingOf(crl.tbsCertList);
    if (!crl.is_present() || saved.data_len == 0) return ZOVASNUtility::getDEREncoding(crl);
    return wrapSigned(crl, saved);
}

// TBSCertificate ::= SEQUENCE { version [0] EXPLICIT DEFAULT v1, serialNumber, signature, issuer, validity, subject,
// subjectPublicKeyInfo, ... }   (RFC 5280, 4.1)
std::optional<zov::SignedPartFields> zov::signedPartFields(const Bytes tbs) noexcept {
    BerCursor<> outer(tbs);
    BerElement part;
    if (outer.read(part) != 0) return std::nullopt;
    BerCursor<> fields(part.content);
    BerElement serial, signature, issuer, validity, subject, key;
    const bool read = (!fields.nextIs(constructedContext(0)) || fields.skip()) && fields.take(serial) &&
                      fields.take(signature) && fields.take(issuer) && fields.take(validity) && fields.take(subject) &&
                      fields.take(key);
    if (!read) return std::nullopt;
    return SignedPartFields{serial.whole, signature.whole, issuer.whole, validity.whole, subject.whole, key.whole};
}

namespace {

// The signed part that `part` is a field of, if it is one.
const ZOVASNTBSCertificate* signedPartOf(const ZOVASNObject& part) noexcept {
    const ZOVASNObject* const parent = part.get_parent();
    return parent && ZOVASNTBSCertificate::isSameClass(*parent) ? static_cast<const ZOVASNTBSCertificate*>(parent)
                                                                : nullptr;
}

// The signed part as read holds each of its components' octets, so where a field writes back what it was read from,
// those are its DER; the walk of the field costs less than encoding it. A part whose headers are not DER's is left
// to the encoding. Nothing is kept: each call asks the mark, which every road that changes the tree drops (see the mark
// in asnbase.h), and the digest of signedPartAsRead, which tells a write through the public savedEncoding while the
// tree stayed as read. Empty where the octets do not stand for the field, as no field's DER is empty.
bool partStandsAsRead(const ZOVASNTBSCertificate& tbs, const ZOVASNObject& part) {
    return signedPartAsRead(tbs) && zov::ReadState::writesAsRead(part);
}

template <zov::Bytes zov::SignedPartFields::*field>
zov::Bytes fieldAsRead(const ZOVASNTBSCertificate& tbs, const ZOVASNObject& part) {
    if (!partStandsAsRead(tbs, part)) return {};
    const std::optional<zov::SignedPartFields> fields = zov::signedPartFields(tbs.savedEncoding.bytes());
    return fields ? (*fields).*field : zov::Bytes();
}

}  // namespace

std::optional<zov::Bytes> zov::derAsRead(const ZOVASNx500Name& name) {
    const ZOVASNTBSCertificate* const tbs = signedPartOf(name);
    if (!tbs) return std::nullopt;
    const Bytes octets = &name == &tbs->issuer    ? fieldAsRead<&SignedPartFields::issuer>(*tbs, name)
                         : &name == &tbs->subject ? fieldAsRead<&SignedPartFields::subject>(*tbs, name)
                                                  : Bytes();
    return octets.empty() ? std::nullopt : std::optional<Bytes>(octets);
}

bool zov::standsAsRead(const ZOVASNx500Name& name) noexcept { return ReadState::unchanged(name); }

zov::Bytes zov::derAsReadOrEncoded(const ZOVASNx500Name& name, ZOVBuffer& encoded) {
    if (const std::optional<Bytes> asRead = derAsRead(name)) return *asRead;
    encoded = ZOVASNUtility::getDEREncoding(name);
    return encoded.bytes();
}

// As fieldAsRead, but the part was told where its key was read from, which saves the walk of its headers.
zov::Bytes zov::derAsRead(const ZOVASNSubjectPublicKeyInfo& info) {
    const ZOVASNTBSCertificate* const tbs = signedPartOf(info);
    if (!tbs || &info != &tbs->subjectPublicKeyInfo || !partStandsAsRead(*tbs, info)) return {};
    return savedKeyOf(*tbs);
}

zov::Bytes zov::derAsRead(const ZOVASNAlgorithmID& signature) {
    const ZOVASNTBSCertificate* const tbs = signedPartOf(signature);
    if (!tbs || &signature != &tbs->signature) return {};
    return fieldAsRead<&SignedPartFields::signature>(*tbs, signature);
}
