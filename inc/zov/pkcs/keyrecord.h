// The records in which a key database exchanges its entries with its back end. Keys in them are always encrypted.
#pragma once

#include <zov/asn1/asncontainer.h>
#include <zov/asn1/asnstrng.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

/// A pending request with its key.
class ZOV_API ZOVASNKeyPair : public ZOVASNSequence {
public:
    explicit ZOVASNKeyPair(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKeyPair() override;

    ZOVASNCertificationRequest certificationRequest;
    ZOVASNEncryptedPrivateKeyInfo encryptedPrivateKeyInfo;
};

class ZOV_API ZOVASNCertificateWithPrivateKey : public ZOVASNSequence {
public:
    explicit ZOVASNCertificateWithPrivateKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificateWithPrivateKey() override;

    ZOVASNx509Certificate certificate;
    ZOVASNEncryptedPrivateKeyInfo encryptedPrivateKeyInfo;
};

class ZOV_API ZOVASNKeyRecordEntry : public ZOVASNChoice {
public:
    explicit ZOVASNKeyRecordEntry(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKeyRecordEntry() override;

    enum Alternative { KEY_PAIR, CERTIFICATE, CERTIFICATE_WITH_PRIVATE_KEY };

    ZOVASNExplicit<ZOVASNKeyPair, 2, 0u> keyPair;
    ZOVASNExplicit<ZOVASNx509Certificate, 2, 1u> certificate;
    ZOVASNExplicit<ZOVASNCertificateWithPrivateKey, 2, 2u> certificateWithPrivateKey;
};

/// A label. The store writes its bytes, unchecked, as the VisibleString.
class ZOV_API ZOVASNLabelString : public ZOVASNChoice {
public:
    explicit ZOVASNLabelString(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNLabelString() override;

    ZOV_ASN_IDENTITY();

    enum Alternative { PRINTABLE_STRING, VISIBLE_STRING };

    ZOVASNPrintableString printableString;
    ZOVASNVisibleString visibleString;
};

/// Seven named bits, of which bit i has the mask value 2^i. Only the first two mean anything here.
class ZOV_API ZOVASNKeyRecordFlags : public ZOVASNNamedBits {
public:
    explicit ZOVASNKeyRecordFlags(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKeyRecordFlags() override;

    static constexpr long TRUSTED = 1, DEFAULT = 2;

    using ZOVASNNamedBits::get_value;
    using ZOVASNNamedBits::set_value;
    /// Both ignore the bits from 7 up.
    virtual int set_value(long mask);
    virtual int get_value(long& mask) const;
};

/// Data of a back end or an application; the library adds none.
class ZOV_API ZOVASNUserField : public ZOVASNSequence {
public:
    explicit ZOVASNUserField(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNUserField() override;

    ZOVASNObjectID id;
    ZOVASNAny value;
};

class ZOV_API ZOVASNUserFields : public ZOVASNSequenceOf<ZOVASNUserField> {
public:
    using ZOVASNSequenceOf::ZOVASNSequenceOf;
};

namespace zov {

/// The components of key records and key-pair records. A getter of either points into the record, and throws
/// ZOVASNException with ASN_WRONG_TYPE when the entry is not one that the record's class serves.
class ZOV_API KeyRecordBody : public ZOVASNSequence {
public:
    ~KeyRecordBody() override;

    ZOVASNInteger recordID;
    ZOVASNKeyRecordEntry keyRecordEntry;
    ZOVASNLabelString label;
    ZOVASNKeyRecordFlags recordFlags;
    ZOVASNUserFields userFields;  ///< OPTIONAL

protected:
    explicit KeyRecordBody(ZOVASNSecurityType security);
};

}  // namespace zov

/// A certificate, alone or with its key.
class ZOV_API ZOVASNKeyRecord : public zov::KeyRecordBody {
public:
    explicit ZOVASNKeyRecord(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKeyRecord() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNx509Certificate& getCertificate();
    const ZOVASNx509Certificate& getCertificate() const;
    /// Null for a certificate alone.
    ZOVASNEncryptedPrivateKeyInfo* getEncryptedPrivateKeyInfo();
    const ZOVASNEncryptedPrivateKeyInfo* getEncryptedPrivateKeyInfo() const;
};

/// A pending request with its key.
class ZOV_API ZOVASNKeyPairRecord : public zov::KeyRecordBody {
public:
    explicit ZOVASNKeyPairRecord(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKeyPairRecord() override;

    ZOVASNKeyPair& getKeyPair();
    const ZOVASNKeyPair& getKeyPair() const;
};

class ZOV_API ZOVASNCRLRecord : public ZOVASNSequence {
public:
    explicit ZOVASNCRLRecord(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCRLRecord() override;

    ZOVASNInteger recordID;
    ZOVASNCertificateList crl;
    ZOVASNLabelString label;
    ZOVASNUserFields userFields;  ///< OPTIONAL
};

class ZOV_API ZOVASNKeyRecordContainer : public ZOVASNTemplateContainer<ZOVASNKeyRecord> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};

class ZOV_API ZOVASNKeyPairRecordContainer : public ZOVASNTemplateContainer<ZOVASNKeyPairRecord> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};

class ZOV_API ZOVASNCRLRecordContainer : public ZOVASNTemplateContainer<ZOVASNCRLRecord> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};
