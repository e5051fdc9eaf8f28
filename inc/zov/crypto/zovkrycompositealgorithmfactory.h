// A factory that chains providers, and the process's default providers.
#pragma once

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryattachinfo.h>
#include <zov/crypto/zovkrymakers.h>
#include <zov/runtime/zovsharedptr.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ZOVKRYCompositeAlgorithmFactoryAttributes;

/// Makes nothing itself: a maker asks the provider that last served that operation, then every provider in the order
/// of attachment, and returns the first object or null. A provider that throws a ZOVException counts as answering null.
///
/// The first maker called on an empty composite attaches the software chain. Any number of threads may call makers at
/// once, but attachImpl must not overlap another use of the same composite.
class ZOV_API ZOVKRYCompositeAlgorithmFactory : public ZOVKRYAlgorithmFactory {
public:
    /// The operations for which a provider is remembered. Overloads share a value; 141 and 145 are unused.
    enum AlgorithmFactoryMethodID : int {
        // clang-format off
        AFMID_RANDOMDATAGEN_DEFAULT = 1, AFMID_RANDOMDATAGEN_ALTERNATE,
        AFMID_PUBLICKEYCOMPUTE_ECDH = 3, AFMID_PUBLICKEYCOMPUTE_DH,
        AFMID_PUBLICKEYGEN_RSA = 5, AFMID_PUBLICKEYGEN_DSA, AFMID_PUBLICKEYGEN_ECDSA, AFMID_PUBLICKEYGEN_ECDHE,
        AFMID_PUBLICKEYGEN_DH,
        AFMID_SECRETKEYGEN_DES = 10, AFMID_SECRETKEYGEN_DES2KEY, AFMID_SECRETKEYGEN_DES3KEY, AFMID_SECRETKEYGEN_RC2,
        AFMID_SECRETKEYGEN_RC4, AFMID_SECRETKEYGEN_OpenSSL, AFMID_SECRETKEYGEN_PBEDESWithMD2,
        AFMID_SECRETKEYGEN_PBEDESWithMD5, AFMID_SECRETKEYGEN_PBEDESWithSHA1, AFMID_SECRETKEYGEN_PFXDES3KEYWithSHA1,
        AFMID_SECRETKEYGEN_PFXRC2WithSHA1, AFMID_SECRETKEYGEN_PFXRC4WithSHA1, AFMID_SECRETKEYGEN_PBKDF2,
        AFMID_SECRETKEYGEN_AES,
        AFMID_DIGEST_MD2 = 24, AFMID_DIGEST_MD5, AFMID_DIGEST_SHA1, AFMID_DIGEST_SHA256, AFMID_DIGEST_SHA384,
        AFMID_DIGEST_SHA512, AFMID_DIGEST_SHA224, AFMID_DIGEST_SHA3_224, AFMID_DIGEST_SHA3_256, AFMID_DIGEST_SHA3_384,
        AFMID_DIGEST_SHA3_512,
        AFMID_KEYEDDIGEST_MD2 = 35, AFMID_KEYEDDIGEST_MD5, AFMID_KEYEDDIGEST_SHA1, AFMID_KEYEDDIGEST_SHA256,
        AFMID_KEYEDDIGEST_SHA384, AFMID_KEYEDDIGEST_SHA512, AFMID_KEYEDDIGEST_SHA224, AFMID_KEYEDDIGEST_SHA3_224,
        AFMID_KEYEDDIGEST_SHA3_256, AFMID_KEYEDDIGEST_SHA3_384, AFMID_KEYEDDIGEST_SHA3_512,
        AFMID_HKDF_SHA256 = 46, AFMID_HKDF_SHA384, AFMID_HKDF_SHA512,
        AFMID_SIGNATURE_MD2WithRSA = 49, AFMID_SIGNATURE_MD5WithRSA, AFMID_SIGNATURE_SHA1WithRSA,
        AFMID_SIGNATURE_SHA1WithDSA, AFMID_SIGNATURE_SHA256WithRSA, AFMID_SIGNATURE_SHA256WithDSA,
        AFMID_SIGNATURE_SHA384WithRSA, AFMID_SIGNATURE_SHA384WithDSA, AFMID_SIGNATURE_SHA512WithRSA,
        AFMID_SIGNATURE_SHA512WithDSA, AFMID_SIGNATURE_SHA224WithRSA, AFMID_SIGNATURE_SHA224WithDSA,
        AFMID_SIGNATURE_SHA3_224WithRSA, AFMID_SIGNATURE_SHA3_256WithRSA, AFMID_SIGNATURE_SHA3_384WithRSA,
        AFMID_SIGNATURE_SHA3_512WithRSA, AFMID_SIGNATURE_SHA3_224WithDSA, AFMID_SIGNATURE_SHA3_256WithDSA,
        AFMID_SIGNATURE_SHA3_384WithDSA, AFMID_SIGNATURE_SHA3_512WithDSA, AFMID_SIGNATURE_RSASSAPSS,
        AFMID_SIGNATURE_ECDSAWithSHA1, AFMID_SIGNATURE_ECDSAWithSHA256, AFMID_SIGNATURE_ECDSAWithSHA384,
        AFMID_SIGNATURE_ECDSAWithSHA512, AFMID_SIGNATURE_ECDSAWithSHA224, AFMID_SIGNATURE_ECDSAWithSHA3_224,
        AFMID_SIGNATURE_ECDSAWithSHA3_256, AFMID_SIGNATURE_ECDSAWithSHA3_384, AFMID_SIGNATURE_ECDSAWithSHA3_512,
        AFMID_VERIFICATION_MD2WithRSA = 79, AFMID_VERIFICATION_MD5WithRSA, AFMID_VERIFICATION_SHA1WithRSA,
        AFMID_VERIFICATION_SHA1WithDSA, AFMID_VERIFICATION_SHA256WithRSA, AFMID_VERIFICATION_SHA256WithDSA,
        AFMID_VERIFICATION_SHA384WithRSA, AFMID_VERIFICATION_SHA384WithDSA, AFMID_VERIFICATION_SHA512WithRSA,
        AFMID_VERIFICATION_SHA512WithDSA, AFMID_VERIFICATION_SHA224WithRSA, AFMID_VERIFICATION_SHA224WithDSA,
        AFMID_VERIFICATION_SHA3_224WithRSA, AFMID_VERIFICATION_SHA3_256WithRSA, AFMID_VERIFICATION_SHA3_384WithRSA,
        AFMID_VERIFICATION_SHA3_512WithRSA, AFMID_VERIFICATION_SHA3_224WithDSA, AFMID_VERIFICATION_SHA3_256WithDSA,
        AFMID_VERIFICATION_SHA3_384WithDSA, AFMID_VERIFICATION_SHA3_512WithDSA, AFMID_VERIFICATION_RSASSAPSS,
        AFMID_VERIFICATION_ECDSAWithSHA1, AFMID_VERIFICATION_ECDSAWithSHA256, AFMID_VERIFICATION_ECDSAWithSHA384,
        AFMID_VERIFICATION_ECDSAWithSHA512, AFMID_VERIFICATION_ECDSAWithSHA224, AFMID_VERIFICATION_ECDSAWithSHA3_224,
        AFMID_VERIFICATION_ECDSAWithSHA3_256, AFMID_VERIFICATION_ECDSAWithSHA3_384,
        AFMID_VERIFICATION_ECDSAWithSHA3_512,
        AFMID_ENCRYPTION_RSAPKCS = 109, AFMID_ENCRYPTION_RSA, AFMID_ENCRYPTION_DESCBCIV8,
        AFMID_ENCRYPTION_DES2KEYEDECBCIV8, AFMID_ENCRYPTION_DES3KEYEDECBCIV8, AFMID_ENCRYPTION_RC2CBCIV8,
        AFMID_ENCRYPTION_RC4, AFMID_ENCRYPTION_AESCBC, AFMID_ENCRYPTION_CHACHA20POLY1305, AFMID_ENCRYPTION_AESGCM,
        AFMID_ENCRYPTION_AESCCM,
        AFMID_DECRYPTION_RSAPKCS = 120, AFMID_DECRYPTION_RSA, AFMID_DECRYPTION_DESCBCIV8,
        AFMID_DECRYPTION_DES2KEYEDECBCIV8, AFMID_DECRYPTION_DES3KEYEDECBCIV8, AFMID_DECRYPTION_RC2CBCIV8,
        AFMID_DECRYPTION_RC4, AFMID_DECRYPTION_AESCBC, AFMID_DECRYPTION_CHACHA20POLY1305, AFMID_DECRYPTION_AESGCM,
        AFMID_DECRYPTION_AESCCM,
        AFMID_COMPRESSION_DEFLATE = 131,
        AFMID_DECOMPRESSION_DEFLATE = 132,
        AFMID_ENCODE_BASE64 = 133,
        AFMID_DECODE_BASE64 = 134,
        AFMID_KEM = 135,
        AFMID_PUBLICKEYGEN_Kyber = 136, AFMID_PUBLICKEYGEN_Dilithium,
        AFMID_SIGNATURE_DilithiumWithSHA256 = 138, AFMID_SIGNATURE_DilithiumWithSHA384,
        AFMID_SIGNATURE_DilithiumWithSHA512,
        AFMID_VERIFICATION_DilithiumWithSHA256 = 142, AFMID_VERIFICATION_DilithiumWithSHA384,
        AFMID_VERIFICATION_DilithiumWithSHA512,
        // clang-format on
    };

    ZOVKRYCompositeAlgorithmFactory();
    /// Duplicates every provider, and remembers the same choices among the duplicates.
    ZOVKRYCompositeAlgorithmFactory(const ZOVKRYCompositeAlgorithmFactory& other);
    ZOVKRYCompositeAlgorithmFactory& operator=(const ZOVKRYCompositeAlgorithmFactory&) = delete;
    ~ZOVKRYCompositeAlgorithmFactory() override;

    ZOVKRYCompositeAlgorithmFactory* duplicate() const override;
    ZOV_KRY_MAKERS(ZOV_KRY_DECLARE_OVERRIDE)
    ZOV_CLASS_IDENTITY("ZOVKRYCompositeAlgorithmFactory", ZOVKRYAlgorithmFactory)

    /// Makes getDefaultImpl answer with the non-FIPS default again, in the whole process.
    virtual void resetGlobals();

    // Each attachImpl returns the first provider that it attached, which the composite owns. A provider that cannot
    // be had is reported by an exception, and nothing is attached.

    /// The first to load of zov8kneb in FIPS mode, zov8kneb and zov8swcrypto; then a non-FIPS zov8kneb as a backup,
    /// where there is one and the first is not that already; then the built-in provider.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::SOFTWARE& info);
    /// zov8kneb, then the built-in provider. Only-FIPS mode also switches getDefaultImpl to FIPS mode.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::NEB& info);
    /// zov8swcrypto, then the built-in provider.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::BSAFE& info);
    /// zov8hsma and zov8hsmb. A library that is not installed gives ZOV_ERR_NOT_SUPPORTED the first time.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::NCIPHER& info);
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::RAINBOW& info);
    /// A token or a system provider, through its back end. A PIN that is not empty logs in.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::PKCS11& info);
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::MSCAPI& info);
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::MSCNG& info);
    /// The built-in provider.
    ZOVKRYAlgorithmFactory* attachImpl(const ZOVKRYAttachInfo::DUVIDEDA& info);
    /// The caller's own provider. Null throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVKRYAlgorithmFactory* attachImpl(std::unique_ptr<ZOVKRYAlgorithmFactory> factory);

    /// The provider that last served the operation, or null.
    const ZOVKRYAlgorithmFactory* getLastImplHandler(AlgorithmFactoryMethodID id) const;
    /// Sets, under each operation's name, the instance name of its provider or "Unused". Other entries stay.
    void getLastImplHandlerMap(std::map<ZOVString, ZOVString>& handlers) const;
    /// The enumerator's name, or "Unknown Method", which some operations have too.
    ZOVString getAlgorithmFactoryMethodIDString(int id) const;

    /// The process's provider, zov8kneb or else zov8swcrypto, with no built-in provider behind it. It is loaded on
    /// first use and never deleted; a failure is thrown and not remembered. Once only-FIPS mode has been attached this
    /// is a provider in FIPS mode, if one can be had, and otherwise still the non-FIPS one.
    static ZOVKRYAlgorithmFactory* getDefaultImpl();
    static ZOVKRYAlgorithmFactory* getDefaultNonFIPSImpl();
    /// A new composite with the software chain attached.
    static ZOVSharedPtr<ZOVKRYCompositeAlgorithmFactory> getDefaultCompositeImpl();

protected:
    /// If set, the three-key triple-DES makers answer null for a key that ZOVKRYUtility::TDEAValidate rejects.
    bool tdeaKeyValidation = false;

private:
    class Dispatch;

    void attachSoftwareChainIfEmpty() const;

    std::unique_ptr<ZOVKRYCompositeAlgorithmFactoryAttributes> attributes_;
};

/// A composite's providers, and which of them last served each operation.
class ZOV_API ZOVKRYCompositeAlgorithmFactoryAttributes {
public:
    ZOVKRYCompositeAlgorithmFactoryAttributes();
    /// Deletes the providers in the order of attachment.
    ~ZOVKRYCompositeAlgorithmFactoryAttributes();

    /// Loads a provider library and gives the factory that its entry makes for the description; the caller deletes it.
    /// Throws what the library manager throws, or ZOVKRY_ERR_INVALID_IMPL_LIBRARY if there is no entry or no factory.
    static ZOVKRYAlgorithmFactory* getAlgorithmFactory(const char* libraryName, void* attachDescription);

    /// Adds a provider at the end and returns it. Null throws ZOVKRY_ERR_INVALID_IMPL_LIBRARY.
    ZOVKRYAlgorithmFactory* append(std::unique_ptr<ZOVKRYAlgorithmFactory> provider);
    /// True for null and for each of the providers.
    bool isAlgorithmFactoryValid(const ZOVKRYAlgorithmFactory* factory) const;
    /// An ID outside 1 to 145 is ignored.
    void setLastImplHandler(ZOVKRYCompositeAlgorithmFactory::AlgorithmFactoryMethodID id,
                            const ZOVKRYAlgorithmFactory* provider);

private:
    friend class ZOVKRYCompositeAlgorithmFactory;

    static constexpr int kLastMethodID = 145;
    static constexpr bool isMethodID(int id) { return id >= 1 && id <= kLastMethodID; }

    std::vector<std::unique_ptr<ZOVKRYAlgorithmFactory>> providers_;
    std::array<std::atomic<const ZOVKRYAlgorithmFactory*>, kLastMethodID + 1> lastImplHandlers_{};
    // Until `ready_` is set a maker may be attaching the software chain, so const members lock to read `providers_`.
    std::atomic<bool> ready_{false};
    std::mutex firstUse_;
};
