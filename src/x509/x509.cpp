// The schema of a certificate.

#include <zov/x509/x509.h>

#include "asn1/readstate.h"
#include "internal/runtime/hashmix.h"
#include "x509/x509support.h"

#include <zov/runtime/zovdiagnostics.h>

#include <cstdint>

namespace {

bool isVersion(long number) { return number >= ZOV_X509_V1 && number <= ZOV_X509_V3; }

}  // namespace

ZOVASNVersion::ZOVASNVersion(ZOVASNSecurityType security) : ZOVASNExplicit(security) {
    value.set_default_value(ZOV_X509_V1);
}
ZOVASNVersion::~ZOVASNVersion() = default;

int ZOVASNVersion::set_value(ZOVASNx509VersionType version) {
    if (!isVersion(version)) return ASN_INVALID_VALUE;
    return value.set_value(version);
}

int ZOVASNVersion::get_value(ZOVASNx509VersionType& version) const {
    long number = 0;
    ZOV_RETURN_IF_ERROR(value.get_value(number));
    if (!isVersion(number)) return ASN_INVALID_VALUE;
    version = static_cast<ZOVASNx509VersionType>(number);
    return 0;
}

ZOVASNValidity::ZOVASNValidity(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, notBefore, notAfter);
}
ZOVASNValidity::~ZOVASNValidity() = default;

ZOVASNTBSCertificate::ZOVASNTBSCertificate(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children_inline(componentList_, version, serialNumber, signature, issuer, validity, subject,
                             subjectPublicKeyInfo, optional(issuerUniqueID), optional(subjectUniqueID),
                             optional(extensions));
    use_element_room(issuer, firstIssuerRdn_);
    use_element_room(subject, firstSubjectRdn_);
    use_element_room(extensions.value, firstExtension_);
}
ZOVASNTBSCertificate::~ZOVASNTBSCertificate() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertificate)

int ZOVASNTBSCertificate::read(ZOVASNCBuffer& in) {
    const zov::Bytes unread = in.bytes();
    keyAt_ = keyLength_ = 0;
    int status = 0;
    {
        // A decode_value of a derived class or a hook may throw; the key's place is noted only within this read.
        struct Reading {
            ZOVASNTBSCertificate& part;
            ~Reading() { part.readingFrom_ = nullptr; }
        } reading{*this};
        readingFrom_ = unread.data();
        status = ZOVASNSequence::read(in);
    }
    if (in.isSecure()) savedEncoding.security = ASN_SECURE;
    // A failed read consumes nothing.
    const zov::Bytes consumed = consumedFrom(unread, in);
    savedEncoding.assign(consumed);
    savedHash_ = zov::hashBytes(savedEncoding.bytes());
    if (keyAt_ + std::size_t{keyLength_} > consumed.size()) keyAt_ = keyLength_ = 0;
    return status;
}

zov::Bytes consumedFrom(zov::Bytes unread, const ZOVASNCBuffer& in) noexcept {
    const bool tail = in.data_len <= unread.size() && in.data == unread.data() + (unread.size() - in.data_len);
    return tail ? unread.first(unread.size() - in.data_len) : zov::Bytes();
}

// The key's octets have a place in savedEncoding where they were read in place from the octets that the part's read
// was given, as the engine reads an element's content; else they have none, and a key made from them is written.
void noteKeyRead(ZOVASNTBSCertificate& tbs, zov::Bytes octets) noexcept {
    const auto address = [](const unsigned char* at) { return reinterpret_cast<std::uintptr_t>(at); };
    if (!tbs.readingFrom_ || octets.empty() || address(octets.data()) < address(tbs.readingFrom_)) return;
    const std::uintptr_t at = address(octets.data()) - address(tbs.readingFrom_);
    if (at > ZOVASNCBuffer::kMaxLength) return;
    tbs.keyAt_ = static_cast<unsigned int>(at);
    tbs.keyLength_ = static_cast<unsigned int>(octets.size());
}

zov::Bytes savedKeyOf(const ZOVASNTBSCertificate& tbs) noexcept {
    const zov::Bytes saved = tbs.savedEncoding.bytes();
    const bool there = tbs.keyLength_ != 0 && tbs.keyAt_ + std::size_t{tbs.keyLength_} <= saved.size();
    return there ? saved.subspan(tbs.keyAt_, tbs.keyLength_) : zov::Bytes();
}

// A part that is as read and was read from the octets that writing it gives is not put together again: a signature is
// checked over the part's DER, which is most often the savedEncoding that came with it. Written inside the certificate,
// it is put together with it, so that every level of the certificate keeps its encoding as any written tree does.
// Secrets are left to the engine, which makes the buffer that it writes them into secure; writesAsRead says no to a
// secure tree, and savedEncoding is secure where its input was.
int ZOVASNTBSCertificate::write(ZOVASNBuffer& out) const {
    if (zov::isInsideWrite(out)) return ZOVASNSequence::write(out);
    const zov::Bytes saved = savedDerOf(*this);
    return saved.empty() ? ZOVASNSequence::write(out) : out.append(saved);
}

zov::Bytes savedDerOf(const ZOVASNTBSCertificate& tbs) {
    const bool asWritten = !tbs.is_encoding_valid() && !tbs.savedEncoding.isSecure() && signedPartAsRead(tbs) &&
                           zov::ReadState::writesAsRead(tbs);
    return asWritten ? tbs.savedEncoding.bytes() : zov::Bytes();
}

// The mark follows every change of the tree, but savedEncoding is a public buffer that a caller may write through its
// data pointer without a word to anyone: only its octets can tell that they are still those read, and the hash tells.
// Nothing outside the caller's own code can change them, so the hash need only tell changes apart.
bool signedPartAsRead(const ZOVASNTBSCertificate& tbs) noexcept {
    return tbs.savedEncoding.data_len != 0 && zov::ReadState::unchanged(tbs) &&
           zov::hashBytes(tbs.savedEncoding.bytes()) == tbs.savedHash_;
}

ZOVASNx509Certificate::ZOVASNx509Certificate(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, tbsCertificate, signatureAlgorithm, signatureValue);
}
ZOVASNx509Certificate::~ZOVASNx509Certificate() = default;

std::ostream& ZOVASNx509Certificate::dump(std::ostream& out) const {
    out << " Subject[" << tbsCertificate.subject.getRFC2253String(false, ZOV_UTF8_STRING).view() << ']';
    out << "\n Issuer[" << tbsCertificate.issuer.getRFC2253String(false, ZOV_UTF8_STRING).view() << ']';
    zov::printIntegerHex(out << "\n Serial# ", tbsCertificate.serialNumber);
    return tbsCertificate.subjectPublicKeyInfo.dump(out << "\n public key ");
}

ZOVASNCertificatePair::ZOVASNCertificatePair(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(forward), optional(reverse));
}
ZOVASNCertificatePair::~ZOVASNCertificatePair() = default;

ZOVASNCertificateContainer::ZOVASNCertificateContainer(const ZOVOwnership& ownership)
    : ZOVASNTemplateContainer(ownership) {}
ZOVASNCertificateContainer::~ZOVASNCertificateContainer() = default;
