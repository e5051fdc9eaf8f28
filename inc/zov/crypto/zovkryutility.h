// The crypto operations: each obtains an algorithm object from a factory, uses it once and deletes it.
#pragma once

#include <zov/asn1/asnoidregistry.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkrykey.h>

class ZOVASNAlgorithmID;
class ZOVASNBitString;
class ZOVASNCertificationRequest;
class ZOVASNECPrivateKey;
class ZOVASNEncryptedPrivateKeyInfo;
class ZOVASNInteger;
class ZOVASNRSAPrivateKey;
class ZOVASNRSAPublicKey;
class ZOVASNx509Certificate;
class ZOVDataStore;

/// A null factory means getDefaultAlgorithmFactory(). A factory that lacks the algorithm gives ZOVKRYException with
/// ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED; what a provider throws passes on. Any thread may call any operation.
class ZOV_API ZOVKRYUtility {
public:
    // The process's providers: never null, and not the caller's to delete. They throw if no provider library loads.

    static ZOVKRYAlgorithmFactory* getDefaultAlgorithmFactory();
    static ZOVKRYAlgorithmFactory* getDefaultNonFIPSAlgorithmFactory();

    // Signatures by identifier. A key of the wrong type gives ZOVKRY_ERR_INVALID_KEY, and an identifier that is no
    // signature algorithm ZOVKRY_ERR_INVALID_ALGORITHM, as do those of DSA with SHA-384 and SHA-512. Only RSASSA-PSS
    // has its parameters read.

    /// `signature` is left alone on failure.
    static void signData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVASNCBuffer& data,
                         ZOVASNBitString& signature, const ZOVKRYAlgorithmFactory* factory);
    static void signData(const ZOVASNPrivateKeyInfo& key, const ZOVASNAlgorithmID& algorithm, const ZOVASNCBuffer& data,
                         ZOVASNBitString& signature, const ZOVKRYAlgorithmFactory* factory);
    /// False for a signature that does not verify; every other failure is an exception.
    static bool verifyData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVASNCBuffer& data,
                           const ZOVASNBitString& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData(const ZOVASNSubjectPublicKeyInfo& key, const ZOVASNAlgorithmID& algorithm,
                           const ZOVASNCBuffer& data, const ZOVASNBitString& signature,
                           const ZOVKRYAlgorithmFactory* factory);
    /// Sets the identifier, and not the parameters: SHA-256, or SHA-1 for RSA and DSA keys of up to 1024 bits. DH and
    /// Kyber keys get their own identifier, which cannot sign. Any other key throws ZOVASNException with code 0.
    static void selectDefaultSigAlg(const ZOVKRYKey& key, ZOVASNAlgorithmID& algorithm);

    // Signature checks. They look at nothing else: not at dates or extensions, nor at the strength of the algorithm.

    /// False also when the signature cannot be checked. Besides DER it accepts the signed part with its DEFAULTs
    /// written out, or as it was received if no field has changed since. Throws if `certificate` cannot be encoded.
    static bool isSignedBy(const ZOVASNx509Certificate& certificate, const ZOVASNx509Certificate& issuer,
                           const ZOVKRYAlgorithmFactory* factory);
    /// Self-issued, and signed by its own key.
    static bool isSelfSigned(const ZOVASNx509Certificate& certificate, const ZOVKRYAlgorithmFactory* factory);
    /// Whether the key in the request signed its DER. False on any failure.
    static bool isCertReqSigned(const ZOVASNCertificationRequest& request, const ZOVKRYAlgorithmFactory* factory);
    /// Whether the public key verifies what the private one signs; so false for every DH and Kyber pair. Throws as
    /// selectDefaultSigAlg does, for Ed keys among others.
    static bool checkKeyPair(const ZOVKRYKeyPair& pair, const ZOVKRYAlgorithmFactory* factory);

    // Public-key encryption by identifier: RSA with PKCS#1 v1.5 padding if the key or the identifier says RSA, else the
    // hybrid scheme for DH, EC and Kyber. Anything else gives ZOVKRY_ERR_INVALID_ALGORITHM, and a key of the wrong type
    // ZOVKRY_ERR_INVALID_KEY. `out` and `extra` may be null, and go to the operation that is chosen.

    static ZOVBuffer encryptData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVFastBuffer& data,
                                 ZOVBuffer* out, const ZOVKRYAlgorithmFactory& factory);
    static ZOVBuffer decryptData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVFastBuffer& data,
                                 const ZOVASNCBuffer* extra, const ZOVKRYAlgorithmFactory& factory);

    // Private keys under a password (RFC 5208, 6), by PBES1, PBES2 and the schemes of PKCS#12.
    //
    // Keys are written with only 5 iterations, which hardly slows a search: the password itself must be strong. An
    // empty one is replaced by a fixed value that is no secret (the build setting ZOV_EMPTY_PASSWORD). PBES2 derives
    // from the BMP form of the password, terminator included, so other programs' PBES2 keys do not open here, nor
    // these there.

    /// A type that is no supported scheme gives ZOVKRY_ERR_INVALID_ALGORITHM.
    static void getEncryptedPrivateKeyInfo(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                           const ZOVASNCBuffer& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                           const ZOVKRYAlgorithmFactory* factory);
    /// For PKCS5_PBES2 only: HMAC-SHA384 and AES-256-CBC.
    static void getEncryptedPrivateKeyInfoPBES2(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                                const ZOVASNCBuffer& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                                const ZOVKRYAlgorithmFactory* factory);
    /// A wrong password gives the provider's padding error or a ZOVASNException, and every failure under PBES2 gives
    /// ASN_WRONG_TYPE. An iteration count below 0 or above 2^28 is ASN_INVALID_VALUE.
    static void getPrivateKeyInfo(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const ZOVASNCBuffer& password,
                                  ZOVASNPrivateKeyInfo& key, const ZOVKRYAlgorithmFactory* factory);
    /// For PBES2 only, and it reports each failure as itself. Reads HMAC-SHA1, -SHA256 and -SHA384 with AES-CBC and
    /// triple DES.
    static void getPrivateKeyInfoPBES2(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const ZOVASNCBuffer& password,
                                       ZOVASNPrivateKeyInfo& key, const ZOVKRYAlgorithmFactory* factory);
    /// Derives a key and appends its PBES2-params (RFC 8018, A.4) to `parameters`, with a key length of 32 whatever the
    /// cipher. An empty `iv` receives 16 random bytes, and a null one is left out. A count that does not fit 32 bits is
    /// ASN_VALUE_OVERFLOW.
    static ZOVKRYKey generateKey_PBKDF2(const ZOVASNCBuffer& password, long iterations, const ZOVASNCBuffer& salt,
                                        ZOVASNBuffer& parameters, ZOVBuffer* iv, ZOVASNOID::Type prf,
                                        ZOVASNOID::Type cipher, const ZOVKRYAlgorithmFactory* factory);

    // Keys from one form to another.

    /// The public half of an RSA private key; ZOVASNException with ASN_WRONG_TYPE for any other.
    static ZOVKRYKey getPublicKey(ZOVKRYKey& privateKey);
    /// Writes version 1, not the 0 of RFC 5208, and keeps the attributes.
    static void getZOVASNPrivateKeyInfo(const ZOVASNRSAPrivateKey& key, ZOVASNPrivateKeyInfo& info);
    static void getZOVASNSubjectPublicKeyInfo(const ZOVASNRSAPublicKey& key, ZOVASNSubjectPublicKeyInfo& info);
    /// The encoded point; ZOVASNException with code -1 unless the key is an EC key.
    static void getZOVASNECPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNBitString& point);

    // Digests.

    static ZOVBuffer digestData_MD2(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_MD5(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA1(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA256(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA384(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA512(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA224(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_224(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_256(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_384(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_512(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);

    // Keyed digests: HMAC (RFC 2104).

    static ZOVBuffer digestData_MD2(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                    const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_MD5(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                    const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA1(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                     const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA256(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                       const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA384(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                       const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA512(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                       const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA224(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                       const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_224(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_256(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_384(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData_SHA3_512(const ZOVASNCBuffer& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);

    // Digests by identifier: MD5, SHA-1, SHA-2 and SHA-3. Any other identifier, those of MD2, of the HMACs and of the
    // signatures among them, gives ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED. Parameters are not read.

    static ZOVBuffer digestData(ZOVASNOID::Type hash, const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer digestData(const ZOVASNAlgorithmID& hash, const ZOVASNCBuffer& data,
                                const ZOVKRYAlgorithmFactory* factory);
    /// Never null; the caller deletes the object.
    static ZOVKRYDigestAlgorithm* digestAlg(ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYDigestAlgorithm* digestAlg(const ZOVASNAlgorithmID& hash, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYDigestAlgorithm* keyedDigestAlg(ZOVASNOID::Type hash, const ZOVASNCBuffer& key,
                                                 const ZOVKRYAlgorithmFactory* factory);

    // Signing. The provider hashes the data, and decides whether the key suits the algorithm.

    static ZOVBuffer signData_MD2WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_MD5WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA1WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                          const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA224WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA256WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA384WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA512WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_224WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_256WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_384WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_512WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA1WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                          const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA224WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA256WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA384WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA512WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_224WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_256WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_384WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA3_512WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA1(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA224(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA256(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA384(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA512(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                              const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA3_224(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA3_256(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA3_384(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_ECDSAWithSHA3_512(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA256WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA384WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer signData_SHA512WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                                  const ZOVKRYAlgorithmFactory* factory);
    /// `parameters` is the parameters field of the signature's AlgorithmIdentifier (RFC 4055, 3.1).
    static ZOVBuffer signData_RSASSAPSS(const ZOVKRYKey& key, const ZOVASNObject& parameters, const ZOVASNCBuffer& data,
                                        const ZOVKRYAlgorithmFactory* factory);

    // Verification. A signature that does not match gives false.

    static bool verifyData_MD2WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                      const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_MD5WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                      const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA1WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                       const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA224WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA256WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA384WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA512WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_224WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_256WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_384WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_512WithRSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA1WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                       const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA224WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA256WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA384WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA512WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_224WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_256WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_384WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA3_512WithDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA1(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA224(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA256(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA384(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA512(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                           const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA3_224(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                             const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA3_256(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                             const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA3_384(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                             const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_ECDSAWithSHA3_512(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                             const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA256WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                               const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA384WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                               const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_SHA512WithDilithium(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                               const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    /// For a signature whose hash is not named: true if it verifies with SHA-1 or with any SHA-2 or SHA-3 hash.
    static bool verifyData_ECDSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature,
                                 const ZOVKRYAlgorithmFactory* factory);
    static bool verifyData_RSASSAPSS(const ZOVKRYKey& key, const ZOVASNObject& parameters, const ZOVASNCBuffer& data,
                                     const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);
    /// A null key gives ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED.
    static bool verifyData_RSASSAPSS(const ZOVKRYKey* key, const ZOVASNObject& parameters, const ZOVASNCBuffer& data,
                                     const ZOVASNCBuffer& signature, const ZOVKRYAlgorithmFactory* factory);

    // Encryption. If `ivOut` is not null and the cipher has a vector, it receives that. `padding` asks a block cipher
    // for PKCS#5 padding. The authenticated ciphers give the tag as part of the result; `tagLength` is in bytes.

    /// PKCS#1 v1.5: block type 2 for a public key, block type 1 for a private key.
    static ZOVBuffer encryptData_RSAPKCS(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                         const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_RSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                     const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_RC4(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                     const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_DESCBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                           const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                           const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_DES2KEYEDECBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                                  const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_DES3KEYEDECBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                                  const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_RC2CBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                           const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                           const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_AESCBC(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                        const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                        const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_AESGCM(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, const ZOVASNCBuffer& nonce,
                                        const ZOVASNCBuffer& additionalData, bool padding, const ZOVASNCBuffer& data,
                                        ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_ChaChaPoly1305(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData,
                                                bool padding, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer encryptData_AESCCM(const ZOVKRYKey& key, const ZOVASNCBuffer& nonce,
                                        const ZOVASNCBuffer& additionalData, unsigned int tagLength,
                                        const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                        const ZOVKRYAlgorithmFactory* factory);

    // Decryption. Bad padding and a wrong tag are thrown. `extraData` is for the provider, and may be null.

    static ZOVBuffer decryptData_RSAPKCS(const ZOVKRYKey& key, const ZOVASNCBuffer& data,
                                         const ZOVASNCBuffer* extraData, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_RSA(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                     const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_RC4(const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                     const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_DESCBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                           const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                           const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_DES2KEYEDECBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                                  const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_DES3KEYEDECBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                                  const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                                  const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_RC2CBCIV8(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                           const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                           const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_AESCBC(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,
                                        const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                        const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_AESGCM(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, const ZOVASNCBuffer& nonce,
                                        const ZOVASNCBuffer& additionalData, bool padding, const ZOVASNCBuffer& data,
                                        const ZOVASNCBuffer* extraData, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_ChaChaPoly1305(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData,
                                                bool padding, const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_AESCCM(const ZOVKRYKey& key, const ZOVASNCBuffer& nonce,
                                        const ZOVASNCBuffer& additionalData, unsigned int tagLength,
                                        const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,
                                        const ZOVKRYAlgorithmFactory* factory);

    // Hybrid encryption to a DH, EC or Kyber key. A message is 8 random bytes, an ephemeral SubjectPublicKeyInfo, and
    // the data sealed with AES-GCM. It does not show who sent it. The third argument is not used.

    static ZOVBuffer encryptData_DH(const ZOVKRYKey& publicKey, const ZOVFastBuffer& data, ZOVBuffer* ivOut,
                                    const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decryptData_DH(const ZOVKRYKey& privateKey, const ZOVFastBuffer& message,
                                    const ZOVASNCBuffer* extraData, const ZOVKRYAlgorithmFactory* factory);

    // Random secret keys. If `ivOut` is not null, it receives a vector to go with the key.

    static ZOVKRYKey generateKey_DES(ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_DES2KEY(ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_DES3KEY(ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_RC2(unsigned long bits, ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_RC4(unsigned long bits, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_AES(unsigned long bits, ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);

    // Keys from passwords, which are used byte for byte: the PFX schemes (RFC 7292, B.2) expect getVirtualPassword.

    static ZOVKRYKey generateKey_PBEDESWithMD2(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                               unsigned long iterations, ZOVBuffer* ivOut,
                                               const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_PBEDESWithMD5(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                               unsigned long iterations, ZOVBuffer* ivOut,
                                               const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_PBEDESWithSHA1(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                                unsigned long iterations, ZOVBuffer* ivOut,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_PFXDES3KEYWithSHA1(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                                    unsigned long iterations, ZOVBuffer* ivOut,
                                                    const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_PFXRC2WithSHA1(unsigned long bits, const ZOVASNCBuffer& password,
                                                const ZOVASNCBuffer& salt, unsigned long iterations, ZOVBuffer* ivOut,
                                                const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKey generateKey_PFXRC4WithSHA1(unsigned long bits, const ZOVASNCBuffer& password,
                                                const ZOVASNCBuffer& salt, unsigned long iterations,
                                                const ZOVKRYAlgorithmFactory* factory);
    /// `parameters` is the DER of PBES2-params (RFC 8018, A.4), and `ivOut` receives the vector written there.
    static ZOVKRYKey generateKey_PBKDF2(const ZOVASNCBuffer& password, const ZOVASNCBuffer& parameters,
                                        ZOVBuffer* ivOut, const ZOVKRYAlgorithmFactory* factory);
    /// The key of a PEM block with a DEK-Info header, whose vector is the salt.
    static ZOVKRYKey generateKey_OpenSSL(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                         const ZOVASNObjectID& cipher, const ZOVKRYAlgorithmFactory* factory);

    // Passwords. The results are sensitive.

    /// The first `length` bytes, or with 0 those before the NUL. Empty for a null pointer.
    static ZOVBuffer getPasswordAsBuffer(const char* password, unsigned int length);
    /// The BMP form (RFC 7292, B.1), with its terminator. Each byte is widened alone: UTF-8 is not decoded.
    static ZOVBuffer getVirtualPassword(const char* password);
    static ZOVBuffer getVirtualPassword(const ZOVBuffer& password);

    // Key pairs and key agreement.

    static ZOVKRYKeyPair generateKeyPair_RSA(unsigned long bits, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_DSA(unsigned long bits, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_DSA(const ZOVASNDssParms& parameters, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_ECDSA(unsigned long bits, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_ECDSA(const ZOVASNECParameters& parameters,
                                               const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_ECDHE(const ZOVASNECParameters& parameters,
                                               const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_DH(unsigned long bits, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_DH(const ZOVASNDHParms& parameters, const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_Kyber(const ZOVASNKyberParms& parameters,
                                               const ZOVKRYAlgorithmFactory* factory);
    static ZOVKRYKeyPair generateKeyPair_Dilithium(const ZOVASNDilithiumParms& parameters,
                                                   const ZOVKRYAlgorithmFactory* factory);
    /// DH or ECDH, by the algorithm of the peer's key. The secret is the blob of the result.
    static ZOVKRYKey generatePublicKeySharedSecret(const ZOVKRYKey& privateKey, const ZOVKRYKey& peerPublicKey,
                                                   const ZOVKRYAlgorithmFactory* factory);

    // Post-quantum parameter sets, by Kyber's rank (2, 3 or 4) and Dilithium's level (3 or 5). Any other number, and
    // any other or missing value, counts as 3.

    static void setParam(ZOVASNKyberParms& parameters, unsigned int rank);
    static void setParam(ZOVASNDilithiumParms& parameters, unsigned int level);
    static unsigned int getParam(const ZOVASNKyberParms& parameters);
    static unsigned int getParam(const ZOVASNDilithiumParms& parameters);
    /// The value itself, or 0 if there is none.
    static long getKeySize(const ZOVASNKyberParms& parameters);

    // HKDF (RFC 5869). Without a salt, one of zeros is used.

    static ZOVBuffer HKDF_Extract_HMACSHA256(const ZOVASNCBuffer& keyingMaterial,
                                             const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer HKDF_Extract_HMACSHA256(const ZOVASNCBuffer& salt, const ZOVASNCBuffer& keyingMaterial,
                                             const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer HKDF_Expand_HMACSHA256(const ZOVASNCBuffer& pseudorandomKey, const ZOVASNCBuffer& info, int length,
                                            const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer HKDF_Extract_HMACSHA384(const ZOVASNCBuffer& keyingMaterial,
                                             const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer HKDF_Extract_HMACSHA384(const ZOVASNCBuffer& salt, const ZOVASNCBuffer& keyingMaterial,
                                             const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer HKDF_Expand_HMACSHA384(const ZOVASNCBuffer& pseudorandomKey, const ZOVASNCBuffer& info, int length,
                                            const ZOVKRYAlgorithmFactory* factory);

    // Base64, random data and the self test.

    static ZOVBuffer encodeData_BASE64(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    static ZOVBuffer decodeData_BASE64(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory);
    /// `seed` may be null.
    static ZOVBuffer generateRandomData(unsigned long length, const ZOVASNCBuffer* seed,
                                        const ZOVKRYAlgorithmFactory* factory);
    /// Fills the buffer from the jitter of the processor clock, with no provider, or from the kernel where the clock
    /// shows none. Throws ZOVKRY_ERR_RANDOMDATAGEN_FAILED if that fails too.
    static void generate_random_seed(unsigned char* buffer, unsigned long length);
    /// Whether the factory gives random data and computes SHA-256 and AES-256-CBC correctly. It never throws.
    static bool selftestKRY(const ZOVKRYAlgorithmFactory* factory);

    // Keys to and from their structures. What ZOVKRYKey throws passes on.

    static void convertPrivateKey(const ZOVKRYKey& key, ZOVASNPrivateKeyInfo& info);
    static ZOVKRYKey convertPrivateKey(const ZOVASNPrivateKeyInfo& info);
    static void convertPublicKey(const ZOVKRYKey& key, ZOVASNSubjectPublicKeyInfo& info);
    static ZOVKRYKey convertPublicKey(const ZOVASNSubjectPublicKeyInfo& info);
    static unsigned long getKeySizeInBits(const ZOVASNPrivateKeyInfo& info);
    static unsigned long getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info);
    static unsigned long getKeySizeInBits(const ZOVKRYKey& key);
    /// Whether subject and issuer are the same name. The signature is not looked at.
    static bool isSelfIssued(const ZOVASNx509Certificate& certificate);

    // Key sizes, in bits. None looks at the key's algorithm identifier: each reads the fields of its own kind of key,
    // and throws ZOVASNException if they are not there.

    /// Counted in half-bytes, after leading zero bytes: 4 for the value 0, and 0 for an INTEGER without content.
    static unsigned long getZOVASNIntegerBits(const ZOVASNInteger& integer);
    static unsigned long getModulusBits_RSA(const ZOVASNSubjectPublicKeyInfo& info);
    static unsigned long getModulusBits_RSA(const ZOVASNPrivateKeyInfo& info);
    /// 256, 384 and 512 for P-256, P-384 and P-521, 256 and 448 for X25519 and X448, and 0 for any other curve.
    static unsigned long getKeyBits_EC(const ZOVASNObjectID& namedCurve);
    static unsigned long getKeyBits_EC(const ZOVASNSubjectPublicKeyInfo& info);
    /// By the curve in the algorithm's parameters or, failing that, the one inside the private key.
    static unsigned long getKeyBits_EC(const ZOVASNPrivateKeyInfo& info);
    /// The number of the parameter set.
    static unsigned long getKeyBits_Kyber(const ZOVASNSubjectPublicKeyInfo& info);
    static unsigned long getKeyBits_Kyber(const ZOVASNPrivateKeyInfo& info);
    static unsigned long getKeyBits_Dilithium(const ZOVASNSubjectPublicKeyInfo& info);
    static unsigned long getKeyBits_Dilithium(const ZOVASNPrivateKeyInfo& info);

    // Key structures. Failures are thrown as ZOVASNException.

    /// Decode the key inside `info`. For one of another algorithm the code is -1, and `key` is untouched.
    static void getZOVASNRSAPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNRSAPublicKey& key);
    static void getZOVASNRSAPrivateKey(const ZOVASNPrivateKeyInfo& info, ZOVASNRSAPrivateKey& key);
    static void getZOVASNECPrivateKey(const ZOVASNPrivateKeyInfo& info, ZOVASNECPrivateKey& key);
    /// Sets `bits` to whole bytes.
    static void convertBitString(const ZOVASNCBuffer& bytes, ZOVASNBitString& bits);
    /// The bytes that hold the bits.
    static ZOVBuffer convertBitString(const ZOVASNBitString& bits);

    // Stored certificates.

    /// The value of an extension of the certificate under `label`. For an entry with its key, three private identifiers
    /// mean more: ZOV_DiffieHellmanParms (DH and EC keys) and ZOV_DSAParms give the key's domain parameters, and
    /// ZOV_EncryptedSymmetricKey gives the value decrypted. The result is 0 or, with `value` empty,
    /// ZOVDB_ERR_QUERY_RECORD_FAILED (no entry), ZOVKRY_ERR_INVALID_KEY (no such extension) or
    /// ZOVKRY_ERR_DECRYPTION_FAILED (no key to decrypt with).
    static int getExtensionBlob(const ZOVDataStore& store, const ZOVString& label, const ZOVASNObjectID& id,
                                ZOVBuffer& value);

    // DES keys.

    /// A sensitive copy in which every byte has odd parity.
    static ZOVBuffer DesParityCorrect(const ZOVBuffer& key);
    /// Whether it is a secret key of three DES keys, none weak, semi-weak or possibly weak. They may be equal.
    static bool TDEAValidate(const ZOVKRYKey& key);
};
