// The key value that travels between callers, stores and providers, and the key pair.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovsharedptr.h>

#include <iosfwd>

class ZOVASNAlgorithmID;
class ZOVASNObjectID;
class ZOVASNPrivateKeyInfo;
class ZOVASNSubjectPublicKeyInfo;

/// A type, an algorithm, a format and the bytes in that format, the blob. Nothing checks that the four agree.
///
/// The blob is always sensitive. Copies share it until one of them changes, and may live on different threads.
class ZOV_API ZOVKRYKey {
public:
    // Providers are built separately, so the numbers are fixed.
    enum Type : unsigned int {
        TYPE_NONE = 0,
        TYPE_PUBLIC = 1,
        TYPE_PRIVATE = 2,
        TYPE_SECRET = 3,
        TYPE_SHARED_SECRET = 4,
    };
    enum Algorithm : unsigned int {
        ALGORITHM_NONE = 0,
        ALGORITHM_RSA = 1,
        ALGORITHM_DSA = 2,
        ALGORITHM_DH = 3,
        ALGORITHM_DES = 4,
        ALGORITHM_DES2KEY = 5,
        ALGORITHM_DES3KEY = 6,
        ALGORITHM_RC2 = 7,
        ALGORITHM_RC4 = 8,
        ALGORITHM_AES = 9,
        ALGORITHM_EC = 10,
        ALGORITHM_KYBER = 12,
        ALGORITHM_DILITHIUM = 13,
        ALGORITHM_ED = 14,  ///< Ed25519 and Ed448.
    };
    enum Format : unsigned int {
        FORMAT_NONE = 0,
        FORMAT_CLEAR_BUFFER = 1,                 ///< The raw bytes of a secret key.
        FORMAT_SENSITIVE_BUFFER = 2,             ///< A secret taken over from a sensitive buffer.
        FORMAT_ASNSUBJECTPUBLICKEYINFO_DER = 3,  ///< RFC 5280, 4.1.
        FORMAT_ASNPRIVATEKEYINFO_DER = 4,        ///< RFC 5208, 5.
        FORMAT_PKCS11 = 5,                       ///< A record that names a key on a PKCS#11 token.
        FORMAT_CAPI = 6,                         ///< A record that names a CryptoAPI key.
        FORMAT_MSCNG = 7,                        ///< A record that names a CNG key.
        FORMAT_NEB = 8,                          ///< Bytes that only their provider understands.
    };

    ZOVKRYKey();
    ZOVKRYKey(const ZOVKRYKey& other);
    /// Copies the bytes.
    ZOVKRYKey(Type type, Algorithm algorithm, Format format, const ZOVASNCBuffer& blob);
    /// A secret that shares the buffer's bytes. Throws ZOV_ERR_INVALID_ARGUMENT unless the buffer is sensitive.
    explicit ZOVKRYKey(ZOVFastBuffer secret);
    /// Hold the structure's DER. An unknown identifier gives ALGORITHM_NONE and FORMAT_NONE, not an exception.
    explicit ZOVKRYKey(const ZOVASNPrivateKeyInfo& info);
    explicit ZOVKRYKey(const ZOVASNSubjectPublicKeyInfo& info);
    virtual ~ZOVKRYKey();

    /// The same keys as the constructors give.
    static ZOVKRYKey create(const ZOVASNPrivateKeyInfo& info);
    static ZOVKRYKey create(const ZOVASNSubjectPublicKeyInfo& info);

    /// By the format and, for DER, by the identifier inside the blob. P-521 counts as 512 and unlisted curves as 0;
    /// FORMAT_NEB gives bytes. Throws ZOVKRY_ERR_INVALID_KEY for a format that has no size.
    virtual unsigned long getKeySizeInBits() const;
    virtual ZOVKRYKey& operator=(const ZOVKRYKey& other);
    virtual void setType(Type type);
    virtual void setAlgorithm(Algorithm algorithm);
    /// Writes the bytes of public keys and key records only.
    virtual std::ostream& dump(std::ostream& out) const;
    /// Orders by type, format, algorithm and blob; 0 for equal keys. Not in constant time.
    virtual int compare(const ZOVKRYKey& other) const;

    Type getType() const { return type_; }
    Algorithm getAlgorithm() const { return algorithm_; }
    Format getFormat() const { return format_; }
    const ZOVBuffer& getKeyBlob() const { return blob_; }

    void setFormat(Format format) { format_ = format; }
    /// Copies the bytes.
    void setKeyBlob(const ZOVASNCBuffer& blob);
    /// Shares the bytes, which makes the caller's buffer sensitive too.
    void setKeyBlob(const ZOVBuffer& blob);

    /// Decode the blob. Throw ZOV_ERR_INVALID_ARGUMENT, leaving `info` alone, for a key of another type or format.
    void getAsn(ZOVASNPrivateKeyInfo& info) const;
    void getAsn(ZOVASNSubjectPublicKeyInfo& info) const;

    /// Sets the identifier, and not the parameters, of `signature`. Any algorithm but RSA, DSA and Dilithium gives
    /// ECDSA, and any digest but SHA-1, SHA-384 and SHA-512 gives SHA-256.
    static void getSignatureAlg(ZOVASNAlgorithmID& signature, const Algorithm& algorithm, const ZOVASNObjectID& digest);

    /// Write the value's name, or "?: " and its number.
    static std::ostream& dumpType(std::ostream& out, const Type& type);
    static std::ostream& dumpAlgorithm(std::ostream& out, const Algorithm& algorithm);
    static std::ostream& dumpFormat(std::ostream& out, const Format& format);

private:
    Type type_ = TYPE_NONE;
    Algorithm algorithm_ = ALGORITHM_NONE;
    Format format_ = FORMAT_NONE;
    ZOVBuffer blob_;
};

/// A public key, and a private key that all copies of the pair share.
class ZOV_API ZOVKRYKeyPair {
public:
    ZOVKRYKeyPair() = default;
    ZOVKRYKeyPair(const ZOVKRYKey& publicKey, const ZOVKRYKey& privateKey);
    /// Shares the caller's private key object.
    ZOVKRYKeyPair(const ZOVKRYKey& publicKey, ZOVSharedPtr<ZOVKRYKey> privateKey);

    const ZOVKRYKey& getPublicKey() const { return publicKey_; }
    /// Throws ZOV_ERR_INVALID_DATA when there is none.
    const ZOVKRYKey& getPrivateKey() const { return *privateKey_; }
    ZOVSharedPtr<ZOVKRYKey> getPrivateKeyPtr() const { return privateKey_; }

    void setPublicKey(const ZOVKRYKey& key);
    void setPrivateKey(const ZOVKRYKey& key);
    void setPrivateKey(ZOVSharedPtr<ZOVKRYKey> key);

private:
    ZOVKRYKey publicKey_;
    ZOVSharedPtr<ZOVKRYKey> privateKey_;
};
