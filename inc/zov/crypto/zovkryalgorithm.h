// The interfaces of algorithm objects, one for each kind of operation.
//
// A factory makes an object with its key and parameters fixed; the object has copied what it needs and may outlive
// both. The caller deletes it. One thread uses an object at a time. Failures are thrown as ZOVKRYException.
//
// An incremental sequence is one ...Init, any number of ...Update, and one ...Final that gives the whole result.
// Providers are built separately, so the order of the virtual operations must never change.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovidentity.h>

class ZOVASNPrivateKeyInfo;
class ZOVASNSubjectPublicKeyInfo;
class ZOVKRYKey;
class ZOVKRYKeyPair;

class ZOV_API ZOVKRYAlgorithm {
public:
    virtual ~ZOVKRYAlgorithm();
    ZOV_ROOT_IDENTITY("ZOVKRYAlgorithm")
};

class ZOV_API ZOVKRYRandomDataGenAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYRandomDataGenAlgorithm", ZOVKRYAlgorithm)

    /// Exactly `length` bytes.
    virtual ZOVBuffer generateRandomData(unsigned long length) = 0;
    /// Never called; it holds a place in the order.
    virtual void reservedOperation() = 0;
};

/// Key agreement with the peer whose public key the maker was given.
class ZOV_API ZOVKRYPublicKeyComputeAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYPublicKeyComputeAlgorithm", ZOVKRYAlgorithm)

    /// The secret is the blob of the result.
    virtual ZOVKRYKey computeSharedSecret(const ZOVKRYKey& privateKey) = 0;
};

class ZOV_API ZOVKRYPublicKeyGenAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYPublicKeyGenAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVKRYKeyPair generateKeyPair() = 0;
    /// Throws ZOVException with code -1, unless the provider can load keys.
    virtual ZOVKRYKeyPair loadKeyPair(const ZOVASNSubjectPublicKeyInfo& publicKey,
                                      const ZOVASNPrivateKeyInfo& privateKey);
};

/// Makes a random secret key, or derives one from a password.
class ZOV_API ZOVKRYSecretKeyGenAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYSecretKeyGenAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVKRYKey generateKey() = 0;
    /// The vector that goes with the key; length 0 means the cipher's own. It may be called before generateKey.
    virtual ZOVBuffer generateIV(unsigned long length) = 0;
};

/// A digest, or an HMAC under the key that the maker was given. An object can be used again after each result.
class ZOV_API ZOVKRYDigestAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYDigestAlgorithm", ZOVKRYAlgorithm)

    /// Starts afresh, whatever came before.
    virtual ZOVBuffer digestData(const ZOVASNCBuffer& data) = 0;
    virtual void digestDataInit() = 0;
    virtual void digestDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer digestDataFinal() = 0;
    /// The digest applied `count` times; a count of 0 gives the data itself.
    virtual ZOVBuffer digestDataIterated(const ZOVASNCBuffer& data, unsigned long count);
};

/// HKDF (RFC 5869) over the input keying material that the maker was given.
class ZOV_API ZOVKRYHKDFAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYHKDFAlgorithm", ZOVKRYAlgorithm)

    /// The pseudorandom key for a salt of zeros.
    virtual ZOVBuffer extract() = 0;
    virtual ZOVBuffer extract(const ZOVASNCBuffer& salt) = 0;
    /// `length` bytes. It does not use the input keying material.
    virtual ZOVBuffer expand(const ZOVBuffer& pseudorandomKey, const ZOVASNCBuffer& info, int length) = 0;
};

/// Hashes and signs. The result is the content of a signature BIT STRING.
class ZOV_API ZOVKRYSignatureAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYSignatureAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer signData(const ZOVASNCBuffer& data) = 0;
    virtual void signDataInit() = 0;
    virtual void signDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer signDataFinal() = 0;
};

/// A signature that does not match gives false; any other failure is thrown.
class ZOV_API ZOVKRYVerificationAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYVerificationAlgorithm", ZOVKRYAlgorithm)

    virtual bool verifyData(const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) = 0;
    virtual void verifyDataInit() = 0;
    virtual void verifyDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual bool verifyDataFinal(const ZOVASNCBuffer& signature) = 0;
};

class ZOV_API ZOVKRYEncryptionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYEncryptionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer encryptData(const ZOVASNCBuffer& data) = 0;
    virtual void encryptDataInit() = 0;
    virtual void encryptDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer encryptDataFinal() = 0;
    /// The object's own buffer, valid from construction to destruction; null if the cipher has no vector.
    virtual const ZOVBuffer* getIV() = 0;
};

/// Authenticated encryption. The tag travels inside the result.
class ZOV_API ZOVKRYAEADEncryptionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYAEADEncryptionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer encryptData(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& data,
                                  const ZOVASNCBuffer& additionalData) = 0;
    virtual void encryptDataInit(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData) = 0;
    virtual void encryptDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer encryptDataFinal() = 0;
    /// The object's own buffer, valid from construction to destruction; null if the cipher has no vector.
    virtual const ZOVBuffer* getIV() = 0;
};

class ZOV_API ZOVKRYDecryptionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYDecryptionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer decryptData(const ZOVASNCBuffer& data) = 0;
    virtual void decryptDataInit() = 0;
    virtual void decryptDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer decryptDataFinal() = 0;
};

/// Opens what authenticated encryption sealed, and throws if it is not authentic.
class ZOV_API ZOVKRYAEADDecryptionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYAEADDecryptionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer decryptData(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& data,
                                  const ZOVASNCBuffer& additionalData) = 0;
    virtual void decryptDataInit(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData) = 0;
    virtual void decryptDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer decryptDataFinal() = 0;
};

class ZOV_API ZOVKRYCompressionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYCompressionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer compressData(const ZOVASNCBuffer& data) = 0;
    virtual void compressDataInit() = 0;
    virtual void compressDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer compressDataFinal() = 0;
};

class ZOV_API ZOVKRYDecompressionAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYDecompressionAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer decompressData(const ZOVASNCBuffer& data) = 0;
    virtual void decompressDataInit() = 0;
    virtual void decompressDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer decompressDataFinal() = 0;
};

class ZOV_API ZOVKRYEncodeAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYEncodeAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer encodeData(const ZOVASNCBuffer& data) = 0;
    virtual void encodeDataInit() = 0;
    virtual void encodeDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer encodeDataFinal() = 0;
};

class ZOV_API ZOVKRYDecodeAlgorithm : public ZOVKRYAlgorithm {
public:
    ZOV_CLASS_IDENTITY("ZOVKRYDecodeAlgorithm", ZOVKRYAlgorithm)

    virtual ZOVBuffer decodeData(const ZOVASNCBuffer& data) = 0;
    virtual void decodeDataInit() = 0;
    virtual void decodeDataUpdate(const ZOVASNCBuffer& data) = 0;
    virtual ZOVBuffer decodeDataFinal() = 0;
};

/// Key encapsulation. The reserved operations are never called; they hold places in the order.
class ZOV_API ZOVKRYPublicKeyKemAlgorithm : public ZOVKRYAlgorithm {
public:
    virtual void reservedOperation1() {}
    /// After encapsulate: what to send to the peer. Its blob is a DER SubjectPublicKeyInfo.
    virtual ZOVKRYKey getEncapsulation() = 0;
    virtual void reservedOperation2() {}
    virtual void reservedOperation3() {}
    virtual void reservedOperation4() {}
    virtual void reservedOperation5() {}
    virtual void reservedOperation6() {}
    virtual void reservedOperation7() {}
    /// The shared secret is the blob of the result.
    virtual ZOVKRYKey encapsulate(const ZOVKRYKey& peerPublicKey) = 0;
    virtual ZOVKRYKey decapsulate(const ZOVKRYKey& encapsulation) = 0;
};
