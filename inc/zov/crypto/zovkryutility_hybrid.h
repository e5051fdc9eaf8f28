// The two sides of ZOVKRYUtility::encryptData_DH and decryptData_DH.
//
// The sender agrees on a secret with the recipient's DH or EC key, or encapsulates one to a Kyber key. The secret's
// first 32, 24 or 16 bytes are an AES-GCM key. A key that does not suit gives ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, and a
// factory that lacks one of the algorithms ZOV_ERR_INVALID_DATA. One thread uses an object at a time.
#pragma once

#include <zov/asn1/asnconstructed.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrykey.h>

/// The recipient's key and its domain parameters.
class ZOV_API ZOVKRYPublicKeyDH_WithAES_Algorithm {
public:
    /// The key and the factory must outlive the object. A null factory means the default one.
    ZOVKRYPublicKeyDH_WithAES_Algorithm(const ZOVKRYKey& key, const ZOVKRYAlgorithmFactory* factory);
    virtual ~ZOVKRYPublicKeyDH_WithAES_Algorithm();

protected:
    const ZOVKRYKey& key_;
    bool hasParameters_ = false;
    ZOVASNAny parameters_;
    const ZOVKRYAlgorithmFactory* factory_;
};

class ZOV_API ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm : private ZOVKRYPublicKeyDH_WithAES_Algorithm {
public:
    /// Makes the ephemeral key and the AES key. `header` is the vector that leads the message.
    ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm(const ZOVKRYKey& publicKey, const ZOVFastBuffer& header,
                                                  const ZOVKRYAlgorithmFactory* factory);
    ~ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm() override;

    /// A fresh ephemeral public key or encapsulation, paired with the AES key that it stands for.
    ZOVKRYKeyPair computeKey() const;
    /// The ephemeral SubjectPublicKeyInfo, then the sealed data. All calls use one AES key: never repeat a nonce.
    ZOVBuffer encryptData(const ZOVFastBuffer& nonce, const ZOVFastBuffer& data, const ZOVFastBuffer& additionalData);

private:
    ZOVKRYKeyPair keyPair_;
    ZOVSharedPtr<ZOVKRYAEADEncryptionAlgorithm> aead_;
};

class ZOV_API ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm : private ZOVKRYPublicKeyDH_WithAES_Algorithm {
public:
    ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm(const ZOVKRYKey& privateKey, const ZOVFastBuffer& header,
                                                  const ZOVKRYAlgorithmFactory* factory);
    ~ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm() override;

    /// The AES key for a sender's ephemeral public key or encapsulation.
    ZOVKRYKey computeKey(const ZOVKRYKey& peerKey) const;
    /// Opens what encryptData gave, and throws if it is not authentic.
    ZOVBuffer decryptData(const ZOVFastBuffer& nonce, const ZOVFastBuffer& data, const ZOVFastBuffer& additionalData);

private:
    ZOVBuffer header_;
};
