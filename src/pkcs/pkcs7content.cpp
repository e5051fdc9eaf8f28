// The schemas of encrypted, enveloped and digested data.

#include <zov/pkcs/pkcs7content.h>

ZOVASNIssuerAndSerialNumber::ZOVASNIssuerAndSerialNumber(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(issuer, serialNumber);
}
ZOVASNIssuerAndSerialNumber::~ZOVASNIssuerAndSerialNumber() = default;

ZOV_ASN_DEFINE_IDENTITY(ZOVASNIssuerAndSerialNumber)

ZOVASNEncryptedContentInfo::ZOVASNEncryptedContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(contentType, contentEncryptionAlgorithm, optional(encryptedContent));
}
ZOVASNEncryptedContentInfo::~ZOVASNEncryptedContentInfo() = default;

ZOVASNEncryptedData::ZOVASNEncryptedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(version, encryptedContentInfo);
}
ZOVASNEncryptedData::~ZOVASNEncryptedData() = default;

ZOVASNRecipientInfo::ZOVASNRecipientInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(version, issuerAndSerialNumber, keyEncryptionAlgorithm, encryptedKey);
}
ZOVASNRecipientInfo::~ZOVASNRecipientInfo() = default;

ZOVASNEnvelopedData::ZOVASNEnvelopedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(version, recipientInfos, encryptedContentInfo);
}
ZOVASNEnvelopedData::~ZOVASNEnvelopedData() = default;

ZOVASNDigestContentInfo::ZOVASNDigestContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(contentType, content);
}
ZOVASNDigestContentInfo::~ZOVASNDigestContentInfo() = default;

ZOVASNDigestedData::ZOVASNDigestedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(version, digestAlgorithm, contentInfo, digest);
}
ZOVASNDigestedData::~ZOVASNDigestedData() = default;

ZOVASNDigestInfo::ZOVASNDigestInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(digestAlgorithm, digest);
}
ZOVASNDigestInfo::~ZOVASNDigestInfo() = default;
