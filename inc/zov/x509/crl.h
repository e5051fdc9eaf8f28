// Certificate revocation lists, in two forms of the same DER.
//
// ZOVASNCertificateList keeps its entries as bytes, which costs nothing per entry and can be searched.
// ZOVASNCertificateListEx makes an object of each, for callers that edit the list.
#pragma once

#include <zov/asn1/asncontainer.h>
#include <zov/x500/asnnames.h>
#include <zov/x509/algorithmid.h>
#include <zov/x509/extension.h>
#include <zov/x509/mrntime.h>

#include <cstdint>
#include <memory>

/// One entry of a CRL (RFC 5280, 5.1.2.6). It is never secure.
class ZOV_API ZOVASNRevokedCertificate : public ZOVASNSequence {
public:
    explicit ZOVASNRevokedCertificate(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRevokedCertificate() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNInteger userCertificate;
    ZOVASNMerinTime revocationDate;
    ZOVASNx509Extensions crlEntryExtensions;  ///< OPTIONAL
};

/// The entries of a CRL as objects.
class ZOV_API ZOVASNRevokedCertificates : public ZOVASNSequenceOf<ZOVASNRevokedCertificate> {
public:
    explicit ZOVASNRevokedCertificates(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRevokedCertificates() override;
};

class ZOVASNTBSCertList;

namespace zov {

class RevokedIndex;
class SharedCrl;

/// The entries of a CRL as bytes: an ANY that takes only a SEQUENCE.
class ZOV_API RawRevokedCertificates : public ZOVASNAny {
public:
    RawRevokedCertificates();

    bool check_type(unsigned int tag, int tagClass) const override;
    /// Also forgets what earlier look-ups learnt of the entries.
    void invalidate_value(ZOVASNInvalidateType kind) override;
    /// The octets may have changed, in place through get_value too: also forgets what earlier look-ups learnt of the
    /// entries. The signed part above hands on the bytes that it was read from with the entries as they stand.
    void invalidate_encoding() const override;
    /// In a copy from a memory source or a CRL cache, the content octets are borrowed from the buffer that the source
    /// keeps, and are copied before they change or get_value hands out a pointer to them.
    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;

    /// While the content octets are borrowed from a source's buffer, which never changes: a number that no other
    /// buffer of the process is given. Otherwise 0. Two lists with the same number have the same content octets.
    std::uint64_t sharedId() const;

private:
    friend class RevokedIndex;
    friend class SharedCrl;
    friend class ::ZOVASNTBSCertList;
    /// The content octets for reading, which unlike get_value leaves borrowed ones borrowed.
    int entries(Bytes& octets) const { return view(octets); }

    // Made at the first look-up and dropped by every road that can change the entries: see RevokedIndex::search.
    mutable std::shared_ptr<RevokedIndex> index_;
    std::shared_ptr<const SharedCrl> lender_;  // Kept while the octets are borrowed from it.
};

/// The components of TBSCertList (RFC 5280, 5.1.2), with the entries held as `Entries`.
template <class Entries>
class ZOV_API TBSCertListOf : public ZOVASNSequence {
public:
    ZOVASNInteger version;  ///< OPTIONAL
    ZOVASNAlgorithmID signature;
    ZOVASNx500Name issuer;
    ZOVASNMerinTime thisUpdate;
    ZOVASNMerinTime nextUpdate;                                 ///< OPTIONAL
    Entries revokedCertificates;                                ///< OPTIONAL
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 0u> crlExtensions;  ///< OPTIONAL

protected:
    explicit TBSCertListOf(ZOVASNSecurityType security);
};

}  // namespace zov

/// The signed part of a CRL. Reading it does not look at the entries.
class ZOV_API ZOVASNTBSCertList : public zov::TBSCertListOf<zov::RawRevokedCertificates> {
public:
    explicit ZOVASNTBSCertList(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNTBSCertList() override;
    ZOV_ASN_IDENTITY();

    /// Also keeps the bytes that it consumed, for a store to hand on as they were signed; write() never uses them.
    int read(ZOVASNCBuffer& in) override;

    /// Copies the first entry whose serial number has the bytes of `serial` into `entry`, or returns false and leaves
    /// `entry` alone. With `issuerMatters`, the entry must also be one of `certificateIssuer`'s (RFC 5280, 5.3.3).
    /// A list that is malformed before the match throws ZOVASNException: it never passes for "not revoked".
    /// The first look-up reads every entry; later ones, also on copies from a CRL cache or memory source, take
    /// logarithmic time or better.
    bool findRevokedCertificate(const ZOVASNInteger& serial, ZOVASNRevokedCertificate& entry, bool issuerMatters,
                                const ZOVASNx500Name& certificateIssuer) const;

private:
    friend class zov::RawRevokedCertificates;
    friend ZOVASNBuffer savedEncodingOf(const ZOVASNTBSCertList& tbs);

    // The bytes last read, without a second copy of the entries: what precedes their content octets, and what follows
    // them. With `entriesInside_` false, `receivedHead_` is all of it.
    ZOVASNBuffer receivedHead_;
    ZOVASNBuffer receivedTail_;
    bool entriesInside_ = false;
    const unsigned char* entriesAt_ = nullptr;  // Where the entries' content octets began; only while reading.
};

/// CertificateList (RFC 5280, 5.1) with its entries as bytes.
class ZOV_API ZOVASNCertificateList : public ZOVASNSequence {
public:
    explicit ZOVASNCertificateList(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificateList() override;

    /// Issuer, times, extensions and the entries up to the first bad one.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNTBSCertList tbsCertList;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signatureValue;
};

/// The signed part of a CRL, with an object for each entry.
class ZOV_API ZOVASNTBSCertListEx : public zov::TBSCertListOf<ZOVASNRevokedCertificates> {
public:
    explicit ZOVASNTBSCertListEx(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNTBSCertListEx() override;
    ZOV_ASN_IDENTITY();
};

/// CertificateList (RFC 5280, 5.1) with an object for each entry.
class ZOV_API ZOVASNCertificateListEx : public ZOVASNSequence {
public:
    explicit ZOVASNCertificateListEx(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificateListEx() override;

    /// Issuer, times, extensions and entries.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNTBSCertListEx tbsCertList;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signatureValue;
};

/// A list of CRLs.
class ZOV_API ZOVASNCRLContainer : public ZOVASNTemplateContainer<ZOVASNCertificateList> {
public:
    explicit ZOVASNCRLContainer(const ZOVOwnership& ownership = ZOV_OWNER);
    ~ZOVASNCRLContainer() override;
};
