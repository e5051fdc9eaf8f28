// The provider's factory. It leaves MD2, Kyber, Dilithium and deflate, which OpenSSL 3.0 lacks, to answer null.
#include "factory.h"

#include "algorithms.h"
#include "caches.h"

namespace zov::openssl {
namespace {

using enum ZOVKRYKey::Algorithm;
using View = const ZOVASNCBuffer&;
using Key = const ZOVKRYKey&;
using Extra = const ZOVASNCBuffer*;
using Number = unsigned long;

// clang-format off

// The override of make_<A>_<Kind>Algorithm, which returns a ZOVKRY<Result>Algorithm*.
#define MAKER_OF(Result, A, Kind, parameters, made) \
    ZOVKRY##Result##Algorithm* make_##A##_##Kind##Algorithm parameters const override { return made; }
// The usual case, where the class returned is named after the kind: MAKER(BASE64, Encode, (),
// made) overrides make_BASE64_EncodeAlgorithm and returns a ZOVKRYEncodeAlgorithm*. Kinds whose
// class has another name, such as KeyedDigest, use MAKER_OF. Commas in `parameters` and `made`
// have to stay inside parentheses, or the preprocessor splits them into more arguments. A name or
// parameter list that the base class does not declare fails to compile, because of the `override`.
#define MAKER(A, Kind, parameters, made) MAKER_OF(Kind, A, Kind, parameters, made)

// Two overloads, one for a size in bits and one for given domain parameters, so `make` must itself
// be overloaded for both. RSA has no domain parameters and uses MAKER alone.
#define KEY_PAIR_MAKERS(A, Domain, make) \
    MAKER(A, PublicKeyGen, (Number bits), make(bits)) \
    MAKER(A, PublicKeyGen, (const Domain& domain), make(domain))

// `A` and `H` are separate because the hash comes first in SHA256WithRSA but last in
// ECDSAWithSHA256. Only the verification is given the caches. `caches_` is looked up where the
// macro is expanded, so this works only inside Factory.
#define SIGNATURE_MAKERS(A, Family, H) \
    MAKER(A, Signature, (Key key), new##Family##Signature(Hash::H, key)) \
    MAKER(A, Verification, (Key key), new##Family##Verification(Hash::H, key, caches_))

// `H` has to be an enumerator of Hash as well as the spelling in the factory's method names. The
// keyed digest is returned as an ordinary ZOVKRYDigestAlgorithm, with its key already bound.
#define HASH_MAKERS(H) \
    MAKER(H, Digest, (), newDigest(Hash::H)) \
    MAKER_OF(Digest, H, KeyedDigest, (View key), newHmac(Hash::H, key.bytes())) \
    SIGNATURE_MAKERS(H##WithRSA, Rsa, H)

// MD5 uses HASH_MAKERS directly and so gets RSA signatures, but none with DSA or ECDSA.
#define SHA_MAKERS(H) \
    HASH_MAKERS(H) \
    SIGNATURE_MAKERS(H##WithDSA, Dsa, H) \
    SIGNATURE_MAKERS(ECDSAWith##H, Ecdsa, H)

// The hash stands here where other makers have their kind, as in make_HKDF_SHA256Algorithm.
#define HKDF_MAKER(H) \
    ZOVKRYHKDFAlgorithm* make_HKDF_##H##Algorithm(View material) const override { \
        return newHkdf(Hash::H, material.bytes()); \
    }

// The padding is fixed by the method's name, not by an argument. The Extra of a decryption is
// accepted, to match the base class, and ignored.
#define RSA_CIPHER_MAKERS(A, padding) \
    MAKER(A, Encryption, (Key key), newRsaEncryption(padding, key)) \
    MAKER(A, Decryption, (Key key, Extra), newRsaDecryption(padding, key))

// `cipher` is a key algorithm, not an OpenSSL cipher: ALGORITHM_AES stands for all AES sizes, and
// nothing here picks one. RC4 is a stream cipher, so its makers below pass an empty IV and no
// padding.
#define CBC_MAKERS(A, cipher) \
    MAKER(A, Encryption, (Key key, View iv, bool padding), newEncryption(cipher, key, iv.bytes(), padding)) \
    MAKER(A, Decryption, (Key key, View iv, bool padding, Extra), newDecryption(cipher, key, iv.bytes(), padding))

// The bool is ignored, since these modes take input of any length without padding. The tag always
// has its full length here; the CCM makers below take a tag length instead, and pass no IV when
// the object is made.
#define AEAD_MAKERS(A, mode) \
    MAKER_OF(AEADEncryption, A, Encryption, (Key key, View iv, bool), newSealing(mode, key, iv.bytes(), kFullTag)) \
    MAKER_OF(AEADDecryption, A, Decryption, (Key key, View iv, bool, Extra), \
             newOpening(mode, key, iv.bytes(), kFullTag))

// To add a hash, extend the Hash enumeration, put its OpenSSL name at the same position in
// kHashNames, and add a line here. The makers are const, yet can hand out caches that change,
// because only the pointer `caches_` is const and not what it points to.
class Factory final : public ZOVKRYAlgorithmFactory {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYAlgorithmFactory", ZOVKRYAlgorithmFactory)

    // A provider of its own, with caches that start empty.
    ZOVKRYAlgorithmFactory* duplicate() const override { return new Factory; }

    // Both names lead to the same generator, so Alternate is not an independent second source.
    MAKER(Default, RandomDataGen, (const ZOVASNCBuffer* seed), newRandom(seed))
    MAKER(Alternate, RandomDataGen, (const ZOVASNCBuffer* seed), newRandom(seed))

    MAKER(ECDH, PublicKeyCompute, (Key peer), newEcdhAgreement(peer))
    MAKER(DH, PublicKeyCompute, (Key peer), newDhAgreement(peer))

    MAKER(RSA, PublicKeyGen, (Number bits), newRsaKeyPair(bits))
    KEY_PAIR_MAKERS(DSA, ZOVASNDssParms, newDsaKeyPair)
    KEY_PAIR_MAKERS(ECDSA, ZOVASNECParameters, newEcKeyPair)
    KEY_PAIR_MAKERS(ECDHE, ZOVASNECParameters, newEcKeyPair)
    KEY_PAIR_MAKERS(DH, ZOVASNDHParms, newDhKeyPair)

    MAKER(DES, SecretKeyGen, (), newRandomKey(ALGORITHM_DES, 64))
    MAKER(DES2KEY, SecretKeyGen, (), newRandomKey(ALGORITHM_DES2KEY, 128))
    MAKER(DES3KEY, SecretKeyGen, (), newRandomKey(ALGORITHM_DES3KEY, 192))
    MAKER(RC2, SecretKeyGen, (Number bits), newRandomKey(ALGORITHM_RC2, bits))
    MAKER(RC4, SecretKeyGen, (Number bits), newRandomKey(ALGORITHM_RC4, bits))
    MAKER(AES, SecretKeyGen, (Number bits), newRandomKey(ALGORITHM_AES, bits))

    MAKER(OpenSSL, SecretKeyGen, (View password, View iv, const ZOVASNObjectID& cipher),
          newPemKey(password.bytes(), iv.bytes(), cipher))
    MAKER(PBEDESWithMD5, SecretKeyGen, (View password, View salt, Number count),
          newPbes1Key(Hash::MD5, {password.bytes(), salt.bytes(), count}))
    MAKER(PBEDESWithSHA1, SecretKeyGen, (View password, View salt, Number count),
          newPbes1Key(Hash::SHA1, {password.bytes(), salt.bytes(), count}))
    MAKER(PFXDES3KEYWithSHA1, SecretKeyGen, (View password, View salt, Number count),
          newPkcs12Key(ALGORITHM_DES3KEY, 192, {password.bytes(), salt.bytes(), count}))
    MAKER(PFXRC2WithSHA1, SecretKeyGen, (Number bits, View password, View salt, Number count),
          newPkcs12Key(ALGORITHM_RC2, bits, {password.bytes(), salt.bytes(), count}))
    MAKER(PFXRC4WithSHA1, SecretKeyGen, (Number bits, View password, View salt, Number count),
          newPkcs12Key(ALGORITHM_RC4, bits, {password.bytes(), salt.bytes(), count}))
    MAKER(PBKDF2, SecretKeyGen, (View password, View parameters), newPbes2Key(password.bytes(), parameters.bytes()))

    HASH_MAKERS(MD5)
    SHA_MAKERS(SHA1)
    SHA_MAKERS(SHA224)
    SHA_MAKERS(SHA256)
    SHA_MAKERS(SHA384)
    SHA_MAKERS(SHA512)
    SHA_MAKERS(SHA3_224)
    SHA_MAKERS(SHA3_256)
    SHA_MAKERS(SHA3_384)
    SHA_MAKERS(SHA3_512)

    HKDF_MAKER(SHA256)
    HKDF_MAKER(SHA384)
    HKDF_MAKER(SHA512)

    MAKER(RSASSAPSS, Signature, (Key key, const ZOVASNObject& parameters), newPssSignature(key, parameters))
    MAKER(RSASSAPSS, Verification, (Key key, const ZOVASNObject& parameters),
          newPssVerification(key, parameters, caches_))

    RSA_CIPHER_MAKERS(RSAPKCS, RsaPadding::PKCS1)
    RSA_CIPHER_MAKERS(RSA, RsaPadding::NONE)

    CBC_MAKERS(DESCBCIV8, ALGORITHM_DES)
    CBC_MAKERS(DES2KEYEDECBCIV8, ALGORITHM_DES2KEY)
    CBC_MAKERS(DES3KEYEDECBCIV8, ALGORITHM_DES3KEY)
    CBC_MAKERS(RC2CBCIV8, ALGORITHM_RC2)
    CBC_MAKERS(AESCBC, ALGORITHM_AES)
    MAKER(RC4, Encryption, (Key key), newEncryption(ALGORITHM_RC4, key, {}, false))
    MAKER(RC4, Decryption, (Key key, Extra), newDecryption(ALGORITHM_RC4, key, {}, false))

    AEAD_MAKERS(AESGCM, Aead::AES_GCM)
    AEAD_MAKERS(CHACHA20POLY1305, Aead::CHACHA20_POLY1305)
    MAKER_OF(AEADEncryption, AESCCM, Encryption, (Key key, unsigned int tag), newSealing(Aead::AES_CCM, key, {}, tag))
    MAKER_OF(AEADDecryption, AESCCM, Decryption, (Key key, unsigned int tag), newOpening(Aead::AES_CCM, key, {}, tag))

    MAKER(BASE64, Encode, (), newBase64Encoding())
    MAKER(BASE64, Decode, (), newBase64Decoding())

private:
    // Shared with each verification made, so that they last as long as the last of those (caches.h).
    const std::shared_ptr<Caches> caches_ = std::make_shared<Caches>();
};

// clang-format on

}  // namespace

// Each factory has its own caches, but all of them in this library share the one OpenSSL context.
ZOVKRYAlgorithmFactory* newFactory() {
    // Called only for its effect: if the context cannot be made or the default provider does not
    // load, the exception comes now and not from the first algorithm. A failed attempt leaves the
    // static in context() unset, so a later call tries again.
    context();
    return new Factory;
}

}  // namespace zov::openssl
