// A certificate bag (RFC 7292, 4.2.3) kept as the bytes of its certificate. A store of many certificates then costs
// little more than its file, and a certificate is decoded only when something asks about more than its bytes show.
#pragma once

#include "store/hashchains.h"
#include "store/searchkey.h"

#include <zov/asn1/asnstrng.h>
#include <zov/runtime/zovbuffer.h>
#include <zov/x509/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zov::pfx {

class Segments;

class CertificateBag {
public:
    /// Decodes the certificate once, so that a malformed one is refused with ZOVASNException as it always was. Bytes
    /// after the certificate are not kept.
    CertificateBag(const ZOVBuffer& certificate, const ZOVASNBMPString& friendlyName,
                   const ZOVASNOctetString& localKeyId, bool trusted);

    /// The bytes that the certificate was read from, over which its signature holds.
    const ZOVBuffer& encoding() const { return encoding_; }
    bool isTrusted() const { return trusted_; }
    /// Whether the certificate stands for a pending request.
    bool isPlaceholder() const { return placeholder_; }

    /// The content octets of each attribute; none if it is absent.
    std::optional<std::string_view> name() const { return contentOf(friendlyNameDer()); }
    std::optional<std::string_view> id() const { return contentOf(localKeyIdDer()); }
    /// Absent ones stay absent.
    void getFriendlyName(ZOVASNBMPString& name) const;
    void getLocalKeyId(ZOVASNOctetString& id) const;

    // Each call decodes anew, and the caller owns the result.
    std::unique_ptr<ZOVASNx509Certificate> certificate() const;
    std::unique_ptr<ZOVASNx500Name> subject() const;
    std::unique_ptr<ZOVASNSubjectPublicKeyInfo> publicKey() const;

    /// As searchValue() of the decoded certificate, but without decoding one that is in DER.
    std::string searchTerm(SearchField field) const;
    /// Whether searchTerm(field) is `term`, without making it for a certificate in DER.
    bool hasSearchTerm(SearchField field, std::string_view term) const;
    /// hashBytes() of searchTerm(SearchField::Signature), taken while the certificate is decoded anyway: an index of
    /// many certificates is then built without reading them all again.
    std::size_t signatureHash() const { return signatureHash_; }

    /// Where a part lies in the certificate's bytes.
    struct Span {
        std::uint32_t at = 0, size = 0;
    };
    struct Parts {
        Span tbs, signature, serial, issuer, subject, publicKey;
    };

private:
    friend class Segments;

    static std::optional<std::string_view> contentOf(std::string_view der);
    std::string_view friendlyNameDer() const { return std::string_view(attributes_).substr(0, nameLength_); }
    std::string_view localKeyIdDer() const { return std::string_view(attributes_).substr(nameLength_); }

    static std::optional<Span Parts::*> partFor(SearchField field);
    Bytes bytesOf(Span Parts::*part) const;
    template <class Part>
    std::unique_ptr<Part> partOf(Part ZOVASNTBSCertificate::*field, Span Parts::*where) const;

    // What a lookup reads of every bag that it finds, the encoding, the attributes and the parts, comes before what
    // only an open or a commit reads, so that it lies in as few lines as it can.
    ZOVBuffer encoding_;
    // The DER of the friendly name and then that of the local key identifier, each empty for none. In one string,
    // as an index of many bags reads both of each.
    std::string attributes_;
    std::size_t nameLength_;
    bool trusted_;
    bool placeholder_ = false;
    bool isDer_ = false;  // Encoding the certificate anew gives its bytes, so its parts are where they were read.
    // Found once for a certificate in DER, so that a lookup reads the part that it compares and not the lines of the
    // certificate before it; unset for one in BER, whose parts are had from its decoding.
    Parts parts_;
    std::size_t signatureHash_ = 0;
    // Where the codec's Segments, and nothing else, put the bag: in their segment `segment_` while their epoch is
    // `epoch_`. No epoch is 0, so a bag starts in none. Together, as a commit reads both in every bag.
    std::size_t segment_ = 0;
    unsigned long epoch_ = 0;
};

}  // namespace zov::pfx
