// Private keys, in the clear and encrypted.
#pragma once

#include <zov/pkcs/attribute.h>
#include <zov/x509/algorithmid.h>

/// PrivateKeyInfo (RFC 5208, 5). Build it with ASN_SECURE, which applies to the key octets.
class ZOV_API ZOVASNPrivateKeyInfo : public ZOVASNSequence {
public:
    explicit ZOVASNPrivateKeyInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPrivateKeyInfo() override;

    /// Never writes anything private.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNInteger version;
    ZOVASNAlgorithmID privateKeyAlgorithm;
    ZOVASNOctetString privateKey;  ///< The algorithm's own encoding, such as a ZOVASNRSAPrivateKey.
    ZOVASNImplicit<ZOVASNAttributes, 2, 0u> attributes;  ///< OPTIONAL, and absent at first.
};

/// EncryptedPrivateKeyInfo (RFC 5208, 6). It holds no secret, and ignores the security type.
class ZOV_API ZOVASNEncryptedPrivateKeyInfo : public ZOVASNSequence {
public:
    explicit ZOVASNEncryptedPrivateKeyInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNEncryptedPrivateKeyInfo() override;

    ZOVASNAlgorithmID encryptionAlgorithm;
    ZOVASNOctetString encryptedData;
};
