// The makers of ZOVKRYAlgorithmFactory as a list, for factories that treat them all alike.
//
// ZOV_KRY_MAKERS(X) expands to X(Kind, name, ID, (parameters), (arguments)) for each: the maker returns a
// ZOVKRY<Kind>Algorithm*, and AFMID_<ID> is its method ID. The order of the list means nothing.
#pragma once

// clang-format off

#define ZOV_KRY_DECLARE_OVERRIDE(Kind, name, ID, parameters, arguments) \
    ZOVKRY##Kind##Algorithm* name parameters const override;

// Yields two entries with one name and one ID, so the makers are overloads told apart only by
// their parameter. For A = DSA both are make_DSA_PublicKeyGenAlgorithm with PUBLICKEYGEN_DSA, one
// taking a size in bits and one a ZOVASNDssParms. An X that builds a case label or an enumerator
// from the ID would therefore define it twice.
#define ZOV_KRY_KEY_PAIR_MAKERS(X, A, Parameters) \
    X(PublicKeyGen, make_##A##_PublicKeyGenAlgorithm, PUBLICKEYGEN_##A, (unsigned long bits), (bits)) \
    X(PublicKeyGen, make_##A##_PublicKeyGenAlgorithm, PUBLICKEYGEN_##A, (const Parameters& domain), (domain))

// `parameters` and `arguments` must arrive in their own parentheses. These keep the commas inside
// from splitting the macro call, and let X write `name parameters` as a declaration and `name
// arguments` as a call. A maker that takes nothing passes () for both.
#define ZOV_KRY_SECRET_KEY_MAKER(X, A, parameters, arguments) \
    X(SecretKeyGen, make_##A##_SecretKeyGenAlgorithm, SECRETKEYGEN_##A, parameters, arguments)
// For schemes whose name settles the key size, so no size is passed.
#define ZOV_KRY_PBE_MAKER(X, A) \
    ZOV_KRY_SECRET_KEY_MAKER(X, A, \
        (const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt, unsigned long count), (password, salt, count))
// For RC2 and RC4, whose key length varies. `bits` and `count` are both unsigned long, so
// exchanging them in the argument list would still compile; the two lists must keep the same
// order.
#define ZOV_KRY_SIZED_PBE_MAKER(X, A) \
    ZOV_KRY_SECRET_KEY_MAKER(X, A, \
        (unsigned long bits, const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt, unsigned long count), \
        (bits, password, salt, count))

// Plain and keyed digests share the Kind, so both makers return a ZOVKRYDigestAlgorithm*; the name
// and the ID tell them apart, as with DIGEST_SHA256 and KEYEDDIGEST_SHA256.
#define ZOV_KRY_DIGEST_MAKERS(X, H) \
    X(Digest, make_##H##_DigestAlgorithm, DIGEST_##H, (), ()) \
    X(Digest, make_##H##_KeyedDigestAlgorithm, KEYEDDIGEST_##H, (const ZOVASNCBuffer& key), (key))
// The hash runs straight into the suffix, without the underscore of the other makers: SHA256 gives
// make_HKDF_SHA256Algorithm.
#define ZOV_KRY_HKDF_MAKER(X, H) \
    X(HKDF, make_HKDF_##H##Algorithm, HKDF_##H, (const ZOVASNCBuffer& material), (material))

// A is the whole scheme name, hash included: SHA256WithRSA gives SIGNATURE_SHA256WithRSA and
// VERIFICATION_SHA256WithRSA.
#define ZOV_KRY_SIGNATURE_MAKERS(X, A) \
    X(Signature, make_##A##_SignatureAlgorithm, SIGNATURE_##A, (const ZOVKRYKey& key), (key)) \
    X(Verification, make_##A##_VerificationAlgorithm, VERIFICATION_##A, (const ZOVKRYKey& key), (key))
// Eight entries for each hash: two digests, and a signing and a verifying maker for each of RSA,
// DSA and ECDSA. The hash leads in the RSA and DSA names but ends the ECDSA ones, as in
// SHA256WithDSA and ECDSAWithSHA256. MD2 and MD5 have only digests and RSA, so the main list
// spells those out instead.
#define ZOV_KRY_SHA_MAKERS(X, H) \
    ZOV_KRY_DIGEST_MAKERS(X, H) \
    ZOV_KRY_SIGNATURE_MAKERS(X, H##WithRSA) \
    ZOV_KRY_SIGNATURE_MAKERS(X, H##WithDSA) \
    ZOV_KRY_SIGNATURE_MAKERS(X, ECDSAWith##H)

// The two directions differ in signature: only decryption takes `extra`, a pointer where the key
// is a reference.
#define ZOV_KRY_CIPHER_MAKERS(X, A) \
    X(Encryption, make_##A##_EncryptionAlgorithm, ENCRYPTION_##A, (const ZOVKRYKey& key), (key)) \
    X(Decryption, make_##A##_DecryptionAlgorithm, DECRYPTION_##A, \
      (const ZOVKRYKey& key, const ZOVASNCBuffer* extra), (key, extra))
// Encrypting and Decrypting choose only the Kind, and with it the returned class. The name and the
// ID keep the plain prefix: AESGCM returns a ZOVKRYAEADEncryptionAlgorithm* but its ID is
// ENCRYPTION_AESGCM.
#define ZOV_KRY_IV_CIPHER_MAKERS(X, Encrypting, Decrypting, A) \
    X(Encrypting, make_##A##_EncryptionAlgorithm, ENCRYPTION_##A, \
      (const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding), (key, iv, padding)) \
    X(Decrypting, make_##A##_DecryptionAlgorithm, DECRYPTION_##A, \
      (const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding, const ZOVASNCBuffer* extra), \
      (key, iv, padding, extra))

// Nothing separates the entries, so X must bring its own punctuation, as ZOV_KRY_DECLARE_OVERRIDE
// does with its semicolon. A new entry reaches every user of the list, and where it is declared
// with `override` the base factory must have a virtual maker of exactly that signature. The ID KEM
// occurs twice, under two different names. AESCCM is written out because it takes a tag length in
// place of a vector and padding. A // comment inside the list would swallow the lines continued
// after it.
#define ZOV_KRY_MAKERS(X) \
    X(RandomDataGen, make_Default_RandomDataGenAlgorithm, RANDOMDATAGEN_DEFAULT, (const ZOVASNCBuffer* seed), (seed)) \
    X(RandomDataGen, make_Alternate_RandomDataGenAlgorithm, RANDOMDATAGEN_ALTERNATE, \
      (const ZOVASNCBuffer* seed), (seed)) \
    X(PublicKeyCompute, make_ECDH_PublicKeyComputeAlgorithm, PUBLICKEYCOMPUTE_ECDH, (const ZOVKRYKey& key), (key)) \
    X(PublicKeyCompute, make_DH_PublicKeyComputeAlgorithm, PUBLICKEYCOMPUTE_DH, (const ZOVKRYKey& key), (key)) \
    X(PublicKeyGen, make_RSA_PublicKeyGenAlgorithm, PUBLICKEYGEN_RSA, (unsigned long bits), (bits)) \
    ZOV_KRY_KEY_PAIR_MAKERS(X, DSA, ZOVASNDssParms) \
    ZOV_KRY_KEY_PAIR_MAKERS(X, ECDSA, ZOVASNECParameters) \
    ZOV_KRY_KEY_PAIR_MAKERS(X, ECDHE, ZOVASNECParameters) \
    ZOV_KRY_KEY_PAIR_MAKERS(X, DH, ZOVASNDHParms) \
    X(PublicKeyKem, make_KemAlgorithm, KEM, (const ZOVKRYKey& key), (key)) \
    X(PublicKeyKem, make_Kyber_KemAlgorithm, KEM, (const ZOVASNKyberParms& set), (set)) \
    X(PublicKeyGen, make_Kyber_PublicKeyGenAlgorithm, PUBLICKEYGEN_Kyber, (const ZOVASNKyberParms& set), (set)) \
    X(PublicKeyGen, make_Dilithium_PublicKeyGenAlgorithm, PUBLICKEYGEN_Dilithium, \
      (const ZOVASNDilithiumParms& set), (set)) \
    ZOV_KRY_SIGNATURE_MAKERS(X, DilithiumWithSHA256) \
    ZOV_KRY_SIGNATURE_MAKERS(X, DilithiumWithSHA384) \
    ZOV_KRY_SIGNATURE_MAKERS(X, DilithiumWithSHA512) \
    ZOV_KRY_SECRET_KEY_MAKER(X, DES, (), ()) \
    ZOV_KRY_SECRET_KEY_MAKER(X, DES2KEY, (), ()) \
    ZOV_KRY_SECRET_KEY_MAKER(X, DES3KEY, (), ()) \
    ZOV_KRY_SECRET_KEY_MAKER(X, RC2, (unsigned long bits), (bits)) \
    ZOV_KRY_SECRET_KEY_MAKER(X, RC4, (unsigned long bits), (bits)) \
    ZOV_KRY_SECRET_KEY_MAKER(X, AES, (unsigned long bits), (bits)) \
    ZOV_KRY_SECRET_KEY_MAKER(X, OpenSSL, \
        (const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt, const ZOVASNObjectID& cipher), \
        (password, salt, cipher)) \
    ZOV_KRY_SECRET_KEY_MAKER(X, PBKDF2, (const ZOVASNCBuffer& password, const ZOVASNCBuffer& der), (password, der)) \
    ZOV_KRY_PBE_MAKER(X, PBEDESWithMD2) \
    ZOV_KRY_PBE_MAKER(X, PBEDESWithMD5) \
    ZOV_KRY_PBE_MAKER(X, PBEDESWithSHA1) \
    ZOV_KRY_PBE_MAKER(X, PFXDES3KEYWithSHA1) \
    ZOV_KRY_SIZED_PBE_MAKER(X, PFXRC2WithSHA1) \
    ZOV_KRY_SIZED_PBE_MAKER(X, PFXRC4WithSHA1) \
    ZOV_KRY_DIGEST_MAKERS(X, MD2) \
    ZOV_KRY_DIGEST_MAKERS(X, MD5) \
    ZOV_KRY_SIGNATURE_MAKERS(X, MD2WithRSA) \
    ZOV_KRY_SIGNATURE_MAKERS(X, MD5WithRSA) \
    ZOV_KRY_SHA_MAKERS(X, SHA1) \
    ZOV_KRY_SHA_MAKERS(X, SHA224) \
    ZOV_KRY_SHA_MAKERS(X, SHA256) \
    ZOV_KRY_SHA_MAKERS(X, SHA384) \
    ZOV_KRY_SHA_MAKERS(X, SHA512) \
    ZOV_KRY_SHA_MAKERS(X, SHA3_224) \
    ZOV_KRY_SHA_MAKERS(X, SHA3_256) \
    ZOV_KRY_SHA_MAKERS(X, SHA3_384) \
    ZOV_KRY_SHA_MAKERS(X, SHA3_512) \
    ZOV_KRY_HKDF_MAKER(X, SHA256) \
    ZOV_KRY_HKDF_MAKER(X, SHA384) \
    ZOV_KRY_HKDF_MAKER(X, SHA512) \
    X(Signature, make_RSASSAPSS_SignatureAlgorithm, SIGNATURE_RSASSAPSS, \
      (const ZOVKRYKey& key, const ZOVASNObject& pss), (key, pss)) \
    X(Verification, make_RSASSAPSS_VerificationAlgorithm, VERIFICATION_RSASSAPSS, \
      (const ZOVKRYKey& key, const ZOVASNObject& pss), (key, pss)) \
    ZOV_KRY_CIPHER_MAKERS(X, RSAPKCS) \
    ZOV_KRY_CIPHER_MAKERS(X, RSA) \
    ZOV_KRY_CIPHER_MAKERS(X, RC4) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, Encryption, Decryption, DESCBCIV8) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, Encryption, Decryption, DES2KEYEDECBCIV8) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, Encryption, Decryption, DES3KEYEDECBCIV8) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, Encryption, Decryption, RC2CBCIV8) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, Encryption, Decryption, AESCBC) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, AEADEncryption, AEADDecryption, AESGCM) \
    ZOV_KRY_IV_CIPHER_MAKERS(X, AEADEncryption, AEADDecryption, CHACHA20POLY1305) \
    X(AEADEncryption, make_AESCCM_EncryptionAlgorithm, ENCRYPTION_AESCCM, \
      (const ZOVKRYKey& key, unsigned int tagLength), (key, tagLength)) \
    X(AEADDecryption, make_AESCCM_DecryptionAlgorithm, DECRYPTION_AESCCM, \
      (const ZOVKRYKey& key, unsigned int tagLength), (key, tagLength)) \
    X(Compression, make_deflate_CompressionAlgorithm, COMPRESSION_DEFLATE, (), ()) \
    X(Decompression, make_deflate_DecompressionAlgorithm, DECOMPRESSION_DEFLATE, (), ()) \
    X(Encode, make_BASE64_EncodeAlgorithm, ENCODE_BASE64, (), ()) \
    X(Decode, make_BASE64_DecodeAlgorithm, DECODE_BASE64, (), ())

// clang-format on
