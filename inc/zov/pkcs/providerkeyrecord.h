// The records that name a private key which never leaves its token or provider. A record's DER is the blob of a
// ZOVKRYKey, whose format alone says which of the three it is.
//
// Whatever fails, reading a field that has no value included, throws ZOVASNException.
#pragma once

#include <zov/asn1/asnprimitive.h>
#include <zov/runtime/zovbuffer.h>
#include <zov/x500/asnnames.h>

namespace zov {

/// What the three records have in common.
class ZOV_API ProviderKeyRecord : public ZOVASNSequence {
public:
    ~ProviderKeyRecord() override;

    /// The record's DER.
    void setBuffer(const ZOVBuffer& der);
    ZOVBuffer getBuffer() const;
    void setObjectId(const ZOVBuffer& id);
    ZOVBuffer getObjectId() const;
    /// In bits.
    void setKeySize(unsigned long bits);
    /// Takes the DER of a name, else a name in the slash syntax, else the text of a common name.
    void setSubjectName(const ZOVBuffer& name);
    /// As DER.
    ZOVBuffer getSubjectName() const;

    ZOVASNOctetString objectId;  ///< Opaque; the back end chooses it.
    ZOVASNInteger keySize;
    ZOVASNx500Name subject;

protected:
    explicit ProviderKeyRecord(const char* source) : source_(source) {}

    void check(int status, int line = __builtin_LINE()) const;
    void setFields(const ZOVBuffer& id, unsigned long bits, const ZOVBuffer& name);
    void setText(ZOVASNOctetString& field, const char* text) const;
    ZOVBuffer octetsOf(const ZOVASNOctetString& field) const;
    long keyBits() const;
    void dumpFields(std::ostream& out) const;

private:
    const char* source_;  // The component that exceptions name.
};

/// A record that begins with the identifier, the token's label, the size and the subject, all of them required.
class ZOV_API TokenKeyRecord : public ProviderKeyRecord {
public:
    ~TokenKeyRecord() override;

    std::ostream& dump(std::ostream& out) const override;

    /// Both stop at the first NUL.
    void setTokenLabel(const char* text);
    void setTokenLabel(const ZOVString& text);
    ZOVString getTokenLabel() const;

    ZOVASNOctetString tokenLabel;

protected:
    explicit TokenKeyRecord(const char* source);
};

}  // namespace zov

/// A key object on a PKCS #11 token.
class ZOV_API ZOVPKCS11ASNKeyRecord : public zov::TokenKeyRecord {
public:
    ZOVPKCS11ASNKeyRecord();
    explicit ZOVPKCS11ASNKeyRecord(const ZOVBuffer& der);
    /// An empty subject gives the empty name.
    ZOVPKCS11ASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                          const ZOVBuffer& subjectName);
    ~ZOVPKCS11ASNKeyRecord() override;

    unsigned long getKeySize() const;
};

/// A key in a CryptoAPI container, with the issuer and serial number of its certificate.
class ZOV_API ZOVCAPIASNKeyRecord : public zov::TokenKeyRecord {
public:
    ZOVCAPIASNKeyRecord();
    explicit ZOVCAPIASNKeyRecord(ZOVFastBuffer der);
    /// An empty subject or issuer gives the empty name, and an empty serial number 1.
    ZOVCAPIASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                        const ZOVBuffer& subjectName, const ZOVBuffer& issuerName, const ZOVBuffer& serial);
    ~ZOVCAPIASNKeyRecord() override;

    std::ostream& dump(std::ostream& out) const override;

    long getKeySize() const;
    /// As for the subject.
    void setIssuerName(const ZOVBuffer& name);
    ZOVBuffer getIssuerName() const;
    /// The INTEGER's content octets.
    void setSerialNumber(const ZOVBuffer& serial);
    ZOVBuffer getSerialNumber() const;

    ZOVASNx500Name issuer;
    ZOVASNInteger serialNumber;
};

/// A CNG key. Only the label is required.
class ZOV_API ZOVMSCNGASNKeyRecord : public zov::ProviderKeyRecord {
public:
    ZOVMSCNGASNKeyRecord();
    explicit ZOVMSCNGASNKeyRecord(const ZOVBuffer& der);
    /// An empty subject is left out.
    ZOVMSCNGASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                         const ZOVBuffer& subjectName);
    ~ZOVMSCNGASNKeyRecord() override;

    std::ostream& dump(std::ostream& out) const override;

    /// A single leading OCTET STRING is the label.
    void setBuffer(const ZOVBuffer& der);
    long getKeySize() const;
    /// Both stop at the first NUL.
    void setLabel(const char* text);
    void setLabel(const ZOVString& text);
    ZOVString getLabel() const;

    ZOVASNOctetString label;
};
