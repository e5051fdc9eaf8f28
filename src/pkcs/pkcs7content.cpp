// The schemas of encrypted, enveloped and digested data.

#include <zov/pkcs/pkcs7content.h>

ZOVASNIssuerAndSerialNumber::ZOVASNIssuerAndSerialNumber(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, issuer, serialNumber);
}
ZOVASNIssuerAndSerialNumber::~ZOVASNIssuerAndSerialNumber() = default;

ZOV_ASN_DEFINE_IDENTITY(ZOVASNIssuerAndSerialNumber)

ZOVASNEncryptedContentInfo::ZOVASNEncryptedContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, contentType, contentEncryptionAlgorithm, optional(encryptedContent));
}
ZOVASNEncryptedContentInfo::~ZOVASNEncryptedContentInfo() = default;

ZOVASNEncryptedData::ZOVASNEncryptedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, encryptedContentInfo);
}
ZOVASNEncryptedData::~ZOVASNEncryptedData() = default;

ZOVASNRecipientInfo::ZOVASNRecipientInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, issuerAndSerialNumber, keyEncryptionAlgorithm, encryptedKey);
}
ZOVASNRecipientInfo::~ZOVASNRecipientInfo() = default;

ZOVASNEnvelopedData::ZOVASNEnvelopedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, recipientInfos, encryptedContentInfo);
}
ZOVASNEnvelopedData::~ZOVASNEnvelopedData() = default;

ZOVASNDigestContentInfo::ZOVASNDigestContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, contentType, content);
}
ZOVASNDigestContentInfo::~ZOVASNDigestContentInfo() = default;

ZOVASNDigestedData::ZOVASNDigestedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, digestAlgorithm, contentInfo, digest);
}
ZOVASNDigestedData::~ZOVASNDigestedData() = default;

ZOVASNDigestInfo::ZOVASNDigestInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, digestAlgorithm, digest);
}
ZOVASNDigestInfo::~ZOVASNDigestInfo() = default;
