// X.509 certificates.
#pragma once

#include <zov/asn1/asncontainer.h>
#include <zov/x500/asnnames.h>
#include <zov/x509/algorithmid.h>
#include <zov/x509/extension.h>
#include <zov/x509/mrntime.h>

/// The numbers are those of the encoding.
enum ZOVASNx509VersionType : int { ZOV_X509_V1 = 0, ZOV_X509_V2 = 1, ZOV_X509_V3 = 2 };

/// A certificate's version, by DEFAULT the first. Any number decodes.
class ZOV_API ZOVASNVersion : public ZOVASNExplicit<ZOVASNInteger, 2, 0u> {
public:
    explicit ZOVASNVersion(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNVersion() override;

    /// Both give ASN_INVALID_VALUE, changing nothing, for a number that is none of the three versions.
    virtual int set_value(ZOVASNx509VersionType version);
    virtual int get_value(ZOVASNx509VersionType& version) const;
};

/// Validity (RFC 5280, 4.1.2.5).
class ZOV_API ZOVASNValidity : public ZOVASNSequence {
public:
    explicit ZOVASNValidity(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNValidity() override;

    ZOVASNMerinTime notBefore;
    ZOVASNMerinTime notAfter;
};

/// TBSCertificate (RFC 5280, 4.1.2): the part of a certificate that is signed.
class ZOV_API ZOVASNTBSCertificate : public ZOVASNSequence {
    // The first RDN of each name and the first extension live here, as elements of their lists.
    zov::ElementRoomFor<ZOVASNRDN> firstIssuerRdn_;
    zov::ElementRoomFor<ZOVASNRDN> firstSubjectRdn_;
    zov::ElementRoomFor<ZOVASNx509Extension> firstExtension_;

public:
    explicit ZOVASNTBSCertificate(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNTBSCertificate() override;
    ZOV_ASN_IDENTITY();

    /// Also fills savedEncoding, or empties it on failure.
    int read(ZOVASNCBuffer& in) override;
    /// Gives savedEncoding where that is what writing the part afresh would give.
    int write(ZOVASNBuffer& out) const override;

    ZOVASNVersion version;
    ZOVASNInteger serialNumber;
    ZOVASNAlgorithmID signature;
    ZOVASNx500Name issuer;
    ZOVASNValidity validity;
    ZOVASNx500Name subject;
    ZOVASNSubjectPublicKeyInfo subjectPublicKeyInfo;
    ZOVASNImplicit<ZOVASNBitString, 2, 1u> issuerUniqueID;   ///< OPTIONAL
    ZOVASNImplicit<ZOVASNBitString, 2, 2u> subjectUniqueID;  ///< OPTIONAL
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 3u> extensions;  ///< OPTIONAL

    /// The element as it was last read, BER included. write() uses it only while it is what writing the part would
    /// give, and it does not follow later changes: a signature over these bytes says nothing about components that
    /// were set since.
    ZOVASNBuffer savedEncoding;

private:
    friend bool signedPartAsRead(const ZOVASNTBSCertificate& tbs) noexcept;
    friend void noteKeyRead(ZOVASNTBSCertificate& tbs, zov::Bytes octets) noexcept;
    friend zov::Bytes savedKeyOf(const ZOVASNTBSCertificate& tbs) noexcept;
    // savedEncoding is public: a caller may assign it or write it through its data pointer without a word, and a
    // changed one vouches for nothing, so the part is then no longer as read. Only its octets can show that; this is
    // their digest as read. A private copy would show the same at the cost of doubling what a decoded certificate
    // holds, most of which is the part.
    std::size_t savedHash_ = 0;
    // Where the key's octets lie within savedEncoding, or a length of 0 for nowhere. read() clears them and the key's
    // read within it sets them (noteKeyRead), once it succeeded in place, while readingFrom_ holds the first octet that
    // read() is given; nothing else changes them. They are trusted only while signedPartAsRead holds: a setter, a
    // writable pointer handed out, a hook of any kind or a read of any component drops the read mark, a write through
    // savedEncoding's data or a new savedEncoding changes its digest, and reading the part again places them anew.
    const unsigned char* readingFrom_ = nullptr;
    unsigned int keyAt_ = 0, keyLength_ = 0;
    ZOVASNObject* componentList_[10];  // The list of the components above, held inline.
};

/// Certificate (RFC 5280, 4.1).
class ZOV_API ZOVASNx509Certificate : public ZOVASNSequence {
public:
    explicit ZOVASNx509Certificate(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNx509Certificate() override;

    /// Subject, issuer, serial number and public key. Throws ZOVASNException when a name cannot be encoded.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNTBSCertificate tbsCertificate;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signatureValue;
};

/// Two cross-certificates. Unlike X.509's pair it has no tags, so a single certificate always decodes as `forward`.
class ZOV_API ZOVASNCertificatePair : public ZOVASNSequence {
public:
    explicit ZOVASNCertificatePair(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificatePair() override;

    ZOVASNx509Certificate forward;  ///< OPTIONAL
    ZOVASNx509Certificate reverse;  ///< OPTIONAL
};

/// A list of certificates.
class ZOV_API ZOVASNCertificateContainer : public ZOVASNTemplateContainer<ZOVASNx509Certificate> {
public:
    explicit ZOVASNCertificateContainer(const ZOVOwnership& ownership = ZOV_OWNER);
    ~ZOVASNCertificateContainer() override;
};
