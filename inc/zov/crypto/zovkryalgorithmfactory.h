// The interface that a crypto provider implements.
#pragma once

#include <zov/crypto/zovkryalgorithm.h>

// Turns a request for an algorithm into an object that carries it out, by one virtual call on
// whichever provider stands behind the interface. The caller picks the maker by algorithm and
// purpose, checks the pointer it gets, drives the object through its one-shot or incremental
// operations, and deletes it. A provider overrides some makers and inherits the rest, so a
// composite can ask one provider after another until a pointer is not null. The makers are const
// and share no state through this class. The parameter types are only named here, since references
// need no definition; a provider that reads them includes their headers.
class ZOVASNDHParms;
class ZOVASNDilithiumParms;
class ZOVASNDssParms;
class ZOVASNECParameters;
class ZOVASNKyberParms;
class ZOVASNObject;
class ZOVASNObjectID;

/// One maker for each algorithm and kind of operation; a provider overrides those that it serves.
///
/// A maker returns a new object that the caller deletes, or null if the algorithm is not offered, as all do here. It
/// may throw ZOVKRYException for unusable arguments, which it only borrows. Any thread may call a maker.
/// Providers are built separately, so the order of the virtual operations must never change.
class ZOV_API ZOVKRYAlgorithmFactory {
public:
    // Virtual because the owner of a duplicate holds it as a pointer to this class; deleting it
    // must run the provider's own destructor.
    virtual ~ZOVKRYAlgorithmFactory();

    /// A copy that the caller deletes.
    virtual ZOVKRYAlgorithmFactory* duplicate() const = 0;

    // Random data. The seed may be null.
    virtual ZOVKRYRandomDataGenAlgorithm* make_Default_RandomDataGenAlgorithm(const ZOVASNCBuffer* seed) const;
    // A slot of its own, not a fallback: a provider that overrides only the default generator
    // still returns null here.
    virtual ZOVKRYRandomDataGenAlgorithm* make_Alternate_RandomDataGenAlgorithm(const ZOVASNCBuffer* seed) const;

    // Key agreement.
    virtual ZOVKRYPublicKeyComputeAlgorithm* make_ECDH_PublicKeyComputeAlgorithm(const ZOVKRYKey& peerPublicKey) const;
    // The two sides arrive at different times: the peer's public key here, one's own private key
    // in computeSharedSecret. Both must belong to the same Diffie-Hellman group, or the two
    // parties reach different secrets.
    virtual ZOVKRYPublicKeyComputeAlgorithm* make_DH_PublicKeyComputeAlgorithm(const ZOVKRYKey& peerPublicKey) const;

    // Key pairs, of a size or within given domain parameters.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_RSA_PublicKeyGenAlgorithm(unsigned long bits) const;
    // The size is in bits, as in the other makers with a `bits` argument. A provider class that
    // overrides just one of the two overloads hides the other from calls made through its own
    // type; calls through this interface still find both.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_DSA_PublicKeyGenAlgorithm(unsigned long bits) const;
    // An overload has its own slot. Some compilers lay overloads of one name side by side in the
    // virtual table, so even a new overload declared at the end of the class can shift the slots
    // that follow this one.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_DSA_PublicKeyGenAlgorithm(const ZOVASNDssParms& parameters) const;
    // A bare size leaves the choice of curve to the provider. Where the peer or a certificate
    // prescribes a curve, use the overload with parameters.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_ECDSA_PublicKeyGenAlgorithm(unsigned long bits) const;
    virtual ZOVKRYPublicKeyGenAlgorithm* make_ECDSA_PublicKeyGenAlgorithm(const ZOVASNECParameters& parameters) const;
    // Independent of the ECDSA maker, although both return the same interface: a provider that
    // serves one and forgets the other offers only half.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_ECDHE_PublicKeyGenAlgorithm(unsigned long bits) const;
    virtual ZOVKRYPublicKeyGenAlgorithm* make_ECDHE_PublicKeyGenAlgorithm(const ZOVASNECParameters& parameters) const;
    virtual ZOVKRYPublicKeyGenAlgorithm* make_DH_PublicKeyGenAlgorithm(unsigned long bits) const;
    // Use this one to answer a peer: the new pair has to lie in the group that the peer's
    // parameters describe, and a size alone does not fix the prime and the generator.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_DH_PublicKeyGenAlgorithm(const ZOVASNDHParms& parameters) const;

    // Post-quantum algorithms. make_KemAlgorithm serves the receiver, make_Kyber_KemAlgorithm the sender.
    virtual ZOVKRYPublicKeyKemAlgorithm* make_KemAlgorithm(const ZOVKRYKey& privateKey) const;
    // The sender has no key of its own, so only the parameter set is fixed here. The peer's public
    // key comes with encapsulate, and getEncapsulation then gives what the receiver passes to
    // decapsulate.
    virtual ZOVKRYPublicKeyKemAlgorithm* make_Kyber_KemAlgorithm(const ZOVASNKyberParms& parameters) const;
    // The receiver's first step: the private half of the pair goes to make_KemAlgorithm, the
    // public half to the sender.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_Kyber_PublicKeyGenAlgorithm(const ZOVASNKyberParms& parameters) const;
    // The parameter set is chosen when the pair is made. The signing and verification makers below
    // take no parameters, so there it can only come from the key.
    virtual ZOVKRYPublicKeyGenAlgorithm* make_Dilithium_PublicKeyGenAlgorithm(
        const ZOVASNDilithiumParms& parameters) const;
    // The key is fixed for the life of the object, which can outlive the key it was given. Signing
    // under another key takes another object.
    virtual ZOVKRYSignatureAlgorithm* make_DilithiumWithSHA256_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_DilithiumWithSHA384_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_DilithiumWithSHA512_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // Keep three outcomes apart: a null object means that the algorithm is not offered, false from
    // the object means that the signature does not match, and an exception means that the check
    // could not be done.
    virtual ZOVKRYVerificationAlgorithm* make_DilithiumWithSHA256_VerificationAlgorithm(
        const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_DilithiumWithSHA384_VerificationAlgorithm(
        const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_DilithiumWithSHA512_VerificationAlgorithm(
        const ZOVKRYKey& publicKey) const;

    // Secret keys. A password is used byte for byte as it is given.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_DES_SecretKeyGenAlgorithm() const;
    // Triple DES with two independent keys, the first serving again in the third step. It needs a
    // maker of its own because no `bits` argument tells it from the three-key form.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_DES2KEY_SecretKeyGenAlgorithm() const;
    virtual ZOVKRYSecretKeyGenAlgorithm* make_DES3KEY_SecretKeyGenAlgorithm() const;
    // 128 bits make a 16-byte key. Passing the length in bytes compiles just as well and asks for
    // a 16-bit key.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_RC2_SecretKeyGenAlgorithm(unsigned long bits) const;
    virtual ZOVKRYSecretKeyGenAlgorithm* make_RC4_SecretKeyGenAlgorithm(unsigned long bits) const;
    // No iteration count and no key size are passed: the cipher's identifier is the only argument
    // that can tell how long a key and vector to derive. Password and salt have the same type, so
    // the compiler does not notice if they are swapped.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_OpenSSL_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                            const ZOVASNCBuffer& salt,
                                                                            const ZOVASNObjectID& cipher) const;
    // This scheme of PKCS #5 takes 16 bytes from the iterated digest: the first 8 are the DES key
    // and the last 8 the vector. Key and vector thus belong together, and a vector from elsewhere
    // does not decrypt the data.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PBEDESWithMD2_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                                  const ZOVASNCBuffer& salt,
                                                                                  unsigned long iterations) const;
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PBEDESWithMD5_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                                  const ZOVASNCBuffer& salt,
                                                                                  unsigned long iterations) const;
    // SHA-1 gives 20 bytes where MD2 and MD5 give 16; the scheme uses the first 16 and drops the
    // last 4.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PBEDESWithSHA1_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                                   const ZOVASNCBuffer& salt,
                                                                                   unsigned long iterations) const;
    // PKCS #12 expects the password as big-endian 16-bit characters with a closing zero character,
    // and the caller must convert it first. "ab" is passed as the six bytes 00 61 00 62 00 00. The
    // 24 key bytes exceed one SHA-1 result of 20, so two rounds of the derivation are needed. The
    // vector is derived separately, under another diversifier.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PFXDES3KEYWithSHA1_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                                       const ZOVASNCBuffer& salt,
                                                                                       unsigned long iterations) const;
    // `bits` stands first and `iterations` last, and both are unsigned long. Exchanging the two
    // compiles without a warning and derives a different key.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PFXRC2WithSHA1_SecretKeyGenAlgorithm(unsigned long bits,
                                                                                   const ZOVASNCBuffer& password,
                                                                                   const ZOVASNCBuffer& salt,
                                                                                   unsigned long iterations) const;
    // RC4 is a stream cipher without a vector, so only the key of the resulting object is of use.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PFXRC4WithSHA1_SecretKeyGenAlgorithm(unsigned long bits,
                                                                                   const ZOVASNCBuffer& password,
                                                                                   const ZOVASNCBuffer& salt,
                                                                                   unsigned long iterations) const;
    /// `parameters` is the DER of the whole PBES2-params (RFC 8018, A.4).
    virtual ZOVKRYSecretKeyGenAlgorithm* make_PBKDF2_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                           const ZOVASNCBuffer& parameters) const;
    // AES knows 128, 192 and 256 bits, which are keys of 16, 24 and 32 bytes.
    virtual ZOVKRYSecretKeyGenAlgorithm* make_AES_SecretKeyGenAlgorithm(unsigned long bits) const;

    // Digests.
    virtual ZOVKRYDigestAlgorithm* make_MD2_DigestAlgorithm() const;
    // The result is 16 bytes. Digest objects hold the state of one message at a time, so two
    // messages hashed in alternation need two objects.
    virtual ZOVKRYDigestAlgorithm* make_MD5_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA1_DigestAlgorithm() const;
    // This maker and the next three are the digests that the built-in factory overrides, so they
    // work behind a composite without any provider library.
    virtual ZOVKRYDigestAlgorithm* make_SHA256_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA384_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA512_DigestAlgorithm() const;
    // SHA-224 follows SHA-512 here and in the lists below. Sorting it by size would move the slots
    // that separately built providers rely on.
    virtual ZOVKRYDigestAlgorithm* make_SHA224_DigestAlgorithm() const;
    // From here on the digests come from provider libraries alone. SHA-3 is a different function
    // from SHA-2: equal result sizes do not make the two interchangeable.
    virtual ZOVKRYDigestAlgorithm* make_SHA3_224_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_256_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_384_DigestAlgorithm() const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_512_DigestAlgorithm() const;

    // HMAC and HKDF.
    virtual ZOVKRYDigestAlgorithm* make_MD2_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    // An HMAC object has the same interface as a plain digest, so code written for the one runs
    // with the other. Nothing in the type shows which it is; the choice of maker decides.
    virtual ZOVKRYDigestAlgorithm* make_MD5_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA1_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    // Null has a second meaning here: the built-in factory also returns it for an empty key,
    // although HMAC itself allows one. The other keyed makers are not served by the built-in
    // factory.
    virtual ZOVKRYDigestAlgorithm* make_SHA256_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA384_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA512_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA224_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_224_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_256_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_384_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    virtual ZOVKRYDigestAlgorithm* make_SHA3_512_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const;
    // One hash length is 32 bytes, so expand can give at most 255 times 32, or 8160 bytes. The
    // built-in object asks the default factory for its HMAC, so getting an object here does not
    // yet mean that extract will succeed.
    virtual ZOVKRYHKDFAlgorithm* make_HKDF_SHA256Algorithm(const ZOVASNCBuffer& keyingMaterial) const;
    // With 48 bytes to a hash length the limit of expand is 255 times 48, or 12240 bytes.
    virtual ZOVKRYHKDFAlgorithm* make_HKDF_SHA384Algorithm(const ZOVASNCBuffer& keyingMaterial) const;
    // The built-in factory does not override this one, unlike the two above, so without a provider
    // library it gives null. The limit of expand is 255 times 64, or 16320 bytes.
    virtual ZOVKRYHKDFAlgorithm* make_HKDF_SHA512Algorithm(const ZOVASNCBuffer& keyingMaterial) const;

    // Signing.
    virtual ZOVKRYSignatureAlgorithm* make_MD2WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // The key must be of the kind that the maker's name gives, here RSA: ZOVKRYKey is one type for
    // every kind of key, so the compiler cannot tell them apart.
    virtual ZOVKRYSignatureAlgorithm* make_MD5WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA1WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // A DSA signature is a pair of integers, which X.509 puts into the BIT STRING as a DER
    // SEQUENCE. Its length therefore varies a little from one signature to the next.
    virtual ZOVKRYSignatureAlgorithm* make_SHA1WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // The length of the signature follows the key and not the hash: a 2048-bit modulus gives 256
    // bytes. The built-in factory does not override this maker, although
    // ZOVDuvidedaKRYSignatureAlgorithm covers RSA with SHA-2.
    virtual ZOVKRYSignatureAlgorithm* make_SHA256WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA256WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA384WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // DSA uses only as many leading bits of the digest as its subgroup order has. With a 256-bit
    // order, 32 of the 48 bytes of SHA-384 count.
    virtual ZOVKRYSignatureAlgorithm* make_SHA384WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA512WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA512WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA224WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA224WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_224WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // The hash's identifier is signed along with the digest, so a signature made here does not
    // verify under make_SHA256WithRSA_VerificationAlgorithm, although both digests are 32 bytes
    // long.
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_256WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_384WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_512WithRSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_224WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_256WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_384WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_SHA3_512WithDSA_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // The curve is not part of the name: it comes with the key, and one maker serves different
    // curves.
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA1_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    // As DER the signature has no fixed length. On a 256-bit curve each integer takes up to 33
    // bytes and 2 of header, so with the outer header it is at most 72 bytes.
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA256_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA384_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA512_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA224_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA3_224_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA3_256_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA3_384_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;
    virtual ZOVKRYSignatureAlgorithm* make_ECDSAWithSHA3_512_SignatureAlgorithm(const ZOVKRYKey& privateKey) const;

    // Verification.
    virtual ZOVKRYVerificationAlgorithm* make_MD2WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    // These makers mirror the signing makers one for one and in the same order. An algorithm added
    // to one list needs its partner in the other, or the library can make signatures that it
    // cannot check.
    virtual ZOVKRYVerificationAlgorithm* make_MD5WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA1WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA1WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    // Here the public key is fixed and the signature comes last, in verifyData or verifyDataFinal.
    // One object can thus check several messages of the same signer, one after the other.
    virtual ZOVKRYVerificationAlgorithm* make_SHA256WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA256WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA384WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA384WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA512WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA512WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA224WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA224WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_224WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_256WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_384WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_512WithRSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_224WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_256WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_384WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_SHA3_512WithDSA_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    // Hash and key are chosen separately: the caller takes the hash from the signature's algorithm
    // identifier, while the curve comes with the signer's public key.
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA1_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA256_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA384_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA512_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA224_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA3_224_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA3_256_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA3_384_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;
    virtual ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA3_512_VerificationAlgorithm(const ZOVKRYKey& publicKey) const;

    // RSASSA-PSS. `parameters` is the parameters field of the signature's AlgorithmIdentifier.
    virtual ZOVKRYSignatureAlgorithm* make_RSASSAPSS_SignatureAlgorithm(const ZOVKRYKey& privateKey,
                                                                        const ZOVASNObject& parameters) const;
    // The verifier needs the same hash, mask function and salt length as the signer, and fields
    // left out of the parameters stand for the standard's defaults, SHA-1 and a 20-byte salt. With
    // a 2048-bit key and SHA-256 the salt can be at most 256 - 32 - 2 = 222 bytes.
    virtual ZOVKRYVerificationAlgorithm* make_RSASSAPSS_VerificationAlgorithm(const ZOVKRYKey& publicKey,
                                                                              const ZOVASNObject& parameters) const;

    // Encryption. `padding` asks a block cipher for PKCS#5 padding; a tag length is in bytes.
    virtual ZOVKRYEncryptionAlgorithm* make_RSAPKCS_EncryptionAlgorithm(const ZOVKRYKey& key) const;
    // RSA has no chaining vector, so getIV of such an object gives null; callers that store the
    // vector with the data must allow for that. Decrypt with the maker of the same name.
    virtual ZOVKRYEncryptionAlgorithm* make_RSA_EncryptionAlgorithm(const ZOVKRYKey& key) const;
    // The vector is one block of 8 bytes. With padding, 5 bytes of data become 8 by adding three
    // bytes of value 3, and 8 become 16, since a full block is added when the data already fits.
    // Without padding the data must be a multiple of 8 bytes.
    virtual ZOVKRYEncryptionAlgorithm* make_DESCBCIV8_EncryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                          bool padding) const;
    virtual ZOVKRYEncryptionAlgorithm* make_DES2KEYEDECBCIV8_EncryptionAlgorithm(const ZOVKRYKey& key,
                                                                                 const ZOVASNCBuffer& iv,
                                                                                 bool padding) const;
    virtual ZOVKRYEncryptionAlgorithm* make_DES3KEYEDECBCIV8_EncryptionAlgorithm(const ZOVKRYKey& key,
                                                                                 const ZOVASNCBuffer& iv,
                                                                                 bool padding) const;
    virtual ZOVKRYEncryptionAlgorithm* make_RC2CBCIV8_EncryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                          bool padding) const;
    // There is neither vector nor padding, and the result is as long as the data. The key alone
    // determines the key stream, so two messages under one key would reveal their XOR.
    virtual ZOVKRYEncryptionAlgorithm* make_RC4_EncryptionAlgorithm(const ZOVKRYKey& key) const;
    // AES blocks are 16 bytes, and so is the vector. With padding, 16 bytes of data give 32 and an
    // empty message gives 16.
    virtual ZOVKRYEncryptionAlgorithm* make_AESCBC_EncryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                       bool padding) const;
    // The object also takes a nonce with each message. Under one key no nonce may serve twice: GCM
    // would then lose both secrecy and authenticity.
    virtual ZOVKRYAEADEncryptionAlgorithm* make_AESGCM_EncryptionAlgorithm(const ZOVKRYKey& key,
                                                                           const ZOVASNCBuffer& iv, bool padding) const;
    // No vector is passed here, because the nonce comes with each message. CCM works the length of
    // the data into its first block, so an implementation has to know the whole length before it
    // can compute the tag. Its tags are 4 to 16 bytes long, in even numbers; 128 would be a length
    // in bits.
    virtual ZOVKRYAEADEncryptionAlgorithm* make_AESCCM_EncryptionAlgorithm(const ZOVKRYKey& key,
                                                                           unsigned int tagLength) const;
    // ChaCha20-Poly1305 has fixed sizes, a 32-byte key, a 12-byte nonce and a 16-byte tag, which
    // is why no tag length is asked for.
    virtual ZOVKRYAEADEncryptionAlgorithm* make_CHACHA20POLY1305_EncryptionAlgorithm(const ZOVKRYKey& key,
                                                                                     const ZOVASNCBuffer& iv,
                                                                                     bool padding) const;

    // Decryption. `extraData` may be null.
    virtual ZOVKRYDecryptionAlgorithm* make_RSAPKCS_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                        const ZOVASNCBuffer* extraData) const;
    // `extraData` is a pointer because it is optional, while the references beside it are
    // required.
    virtual ZOVKRYDecryptionAlgorithm* make_RSA_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                    const ZOVASNCBuffer* extraData) const;
    // Key, vector and `padding` must be those of the encryption. If `padding` is false for padded
    // data, the padding stays in the result: the 5 bytes of the example above come back as 8.
    virtual ZOVKRYDecryptionAlgorithm* make_DESCBCIV8_DecryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                          bool padding,
                                                                          const ZOVASNCBuffer* extraData) const;
    virtual ZOVKRYDecryptionAlgorithm* make_DES2KEYEDECBCIV8_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                                 const ZOVASNCBuffer& iv, bool padding,
                                                                                 const ZOVASNCBuffer* extraData) const;
    virtual ZOVKRYDecryptionAlgorithm* make_DES3KEYEDECBCIV8_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                                 const ZOVASNCBuffer& iv, bool padding,
                                                                                 const ZOVASNCBuffer* extraData) const;
    virtual ZOVKRYDecryptionAlgorithm* make_RC2CBCIV8_DecryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                          bool padding,
                                                                          const ZOVASNCBuffer* extraData) const;
    virtual ZOVKRYDecryptionAlgorithm* make_RC4_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                    const ZOVASNCBuffer* extraData) const;
    // A wrong vector spoils only the first 16 bytes in CBC and need not raise an error. Decryption
    // that succeeds is therefore no proof that the data is genuine.
    virtual ZOVKRYDecryptionAlgorithm* make_AESCBC_DecryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                       bool padding,
                                                                       const ZOVASNCBuffer* extraData) const;
    // Not to be confused with `additionalData`, which the object takes with each message and which
    // the tag covers: that must equal what the sender used, or the data does not open.
    virtual ZOVKRYAEADDecryptionAlgorithm* make_AESGCM_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                           const ZOVASNCBuffer& iv, bool padding,
                                                                           const ZOVASNCBuffer* extraData) const;
    // The tag is inside the data, so this length tells the object where the ciphertext ends. It
    // must equal the sender's: with 8 in place of 16 the split is wrong and the check fails.
    virtual ZOVKRYAEADDecryptionAlgorithm* make_AESCCM_DecryptionAlgorithm(const ZOVKRYKey& key,
                                                                           unsigned int tagLength) const;
    // In the authenticated ciphers decryptDataUpdate returns nothing, so no plaintext leaves the
    // object before decryptDataFinal has the tag to check. An override must not hand out data
    // earlier by another way.
    virtual ZOVKRYAEADDecryptionAlgorithm* make_CHACHA20POLY1305_DecryptionAlgorithm(
        const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding, const ZOVASNCBuffer* extraData) const;

    // Compression and encoding.
    virtual ZOVKRYCompressionAlgorithm* make_deflate_CompressionAlgorithm() const;
    // The result can be about a thousand times as long as the input, and it comes as one buffer,
    // so the size of the input says little about the memory needed.
    virtual ZOVKRYDecompressionAlgorithm* make_deflate_DecompressionAlgorithm() const;
    // Three bytes become four characters and the last group is filled up: 5 bytes give 8
    // characters, the last of them "=", not counting any line breaks.
    virtual ZOVKRYEncodeAlgorithm* make_BASE64_EncodeAlgorithm() const;
    virtual ZOVKRYDecodeAlgorithm* make_BASE64_DecodeAlgorithm() const;

    // The root of the identity chain for factories. A provider's class names its direct base in
    // ZOV_CLASS_IDENTITY instead, as the built-in factory does with this class.
    ZOV_ROOT_IDENTITY("ZOVKRYAlgorithmFactory")
};
