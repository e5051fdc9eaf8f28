// The crypto operations: each obtains an algorithm object from a factory, uses it once and deletes it.
#pragma once

#include <zov/asn1/asnoidregistry.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>

class ZOVASNAlgorithmID;

/// A null factory means getDefaultAlgorithmFactory(). A factory that lacks the algorithm gives ZOVKRYException with
/// ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED; what a provider throws passes on. Any thread may call any operation.
class ZOV_API ZOVKRYUtility {
public:
    // The process's providers: never null, and not the caller's to delete. They throw if no provider library loads.

    static ZOVKRYAlgorithmFactory* getDefaultAlgorithmFactory();
    static ZOVKRYAlgorithmFactory* getDefaultNonFIPSAlgorithmFactory();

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

    // Encryption. If `ivOut` is not null and the cipher has a vector, it receives that.

    /// PKCS#1 v1.5: block type 2 for a public key, block type 1 for a private key.
    static ZOVBuffer encryptData_RSAPKCS(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                         const ZOVKRYAlgorithmFactory* factory);

    // Key sizes, key structures and key checks.
};
