// The provider's algorithm objects, by family. Each function returns as a maker of ZOVKRYAlgorithmFactory does; a
// verification is given its provider's caches.
#pragma once

#include "libcrypto.h"

#include <zov/crypto/zovkryalgorithmfactory.h>

#include <memory>

namespace zov::openssl {

// Declares the functions that make the provider's algorithm objects, so that a caller needs only
// the abstract interfaces and none of the classes behind them. Keys, hashes, lengths and
// parameters are handed over when the object is made, and the result is a bare pointer. Only the
// makers of verifications take the caches, and they take them by reference to a shared_ptr, so
// declaring the class is enough here.
class Caches;

// digests.cpp
ZOVKRYDigestAlgorithm* newDigest(Hash hash);
ZOVKRYDigestAlgorithm* newHmac(Hash hash, Bytes key);
ZOVKRYHKDFAlgorithm* newHkdf(Hash hash, Bytes material);

// ciphers.cpp. The key algorithm names the cipher: CBC mode for all but RC4.
ZOVKRYEncryptionAlgorithm* newEncryption(ZOVKRYKey::Algorithm cipher, const ZOVKRYKey& key, Bytes iv, bool padding);
ZOVKRYDecryptionAlgorithm* newDecryption(ZOVKRYKey::Algorithm cipher, const ZOVKRYKey& key, Bytes iv, bool padding);
// The AES modes do not state a key size, so it has to come from the key itself.
enum class Aead { AES_GCM, AES_CCM, CHACHA20_POLY1305 };
// In bytes: 16 is the longest tag that any of the three modes defines.
inline constexpr unsigned int kFullTag = 16;
ZOVKRYAEADEncryptionAlgorithm* newSealing(Aead mode, const ZOVKRYKey& key, Bytes iv, unsigned int tagLength);
ZOVKRYAEADDecryptionAlgorithm* newOpening(Aead mode, const ZOVKRYKey& key, Bytes iv, unsigned int tagLength);
/// Whether the cipher has keys of so many bytes.
bool isKeyLength(ZOVKRYKey::Algorithm cipher, size_t length);
size_t ivLengthOf(ZOVKRYKey::Algorithm cipher);

// secretkeys.cpp
ZOVKRYRandomDataGenAlgorithm* newRandom(const ZOVASNCBuffer* seed);
// The size is in bits here but in bytes for isKeyLength(): 256 here is 32 there.
ZOVKRYSecretKeyGenAlgorithm* newRandomKey(ZOVKRYKey::Algorithm cipher, unsigned long bits);
struct PasswordInput {
    Bytes password;
    Bytes salt;
    unsigned long count;
};
ZOVKRYSecretKeyGenAlgorithm* newPbes1Key(Hash hash, const PasswordInput& input);
ZOVKRYSecretKeyGenAlgorithm* newPkcs12Key(ZOVKRYKey::Algorithm cipher, unsigned long bits, const PasswordInput& input);
// PBES2 parameters carry the salt and the iteration count in encoded form, so no PasswordInput is
// taken.
ZOVKRYSecretKeyGenAlgorithm* newPbes2Key(Bytes password, Bytes parameters);
// Traditional PEM encryption also uses the IV as the salt of the key derivation, hence no separate
// salt.
ZOVKRYSecretKeyGenAlgorithm* newPemKey(Bytes password, Bytes iv, const ZOVASNObjectID& cipher);

// base64.cpp
ZOVKRYEncodeAlgorithm* newBase64Encoding();
ZOVKRYDecodeAlgorithm* newBase64Decoding();

// rsa.cpp
ZOVKRYPublicKeyGenAlgorithm* newRsaKeyPair(unsigned long bits);
ZOVKRYSignatureAlgorithm* newRsaSignature(Hash hash, const ZOVKRYKey& key);
ZOVKRYVerificationAlgorithm* newRsaVerification(Hash hash, const ZOVKRYKey& key, const std::shared_ptr<Caches>& caches);
// No hash is passed, because PSS parameters name the hash, the mask generation and the salt
// length.
ZOVKRYSignatureAlgorithm* newPssSignature(const ZOVKRYKey& key, const ZOVASNObject& parameters);
ZOVKRYVerificationAlgorithm* newPssVerification(const ZOVKRYKey& key, const ZOVASNObject& parameters,
                                                const std::shared_ptr<Caches>& caches);
// PKCS1 padding takes at least 11 bytes of the modulus length, so a 2048-bit key carries at most
// 256 - 11 = 245 bytes.
enum class RsaPadding { NONE, PKCS1 };
ZOVKRYEncryptionAlgorithm* newRsaEncryption(RsaPadding padding, const ZOVKRYKey& key);
ZOVKRYDecryptionAlgorithm* newRsaDecryption(RsaPadding padding, const ZOVKRYKey& key);

// dsa.cpp
ZOVKRYPublicKeyGenAlgorithm* newDsaKeyPair(unsigned long bits);
ZOVKRYPublicKeyGenAlgorithm* newDsaKeyPair(const ZOVASNDssParms& parameters);
ZOVKRYSignatureAlgorithm* newDsaSignature(Hash hash, const ZOVKRYKey& key);
ZOVKRYVerificationAlgorithm* newDsaVerification(Hash hash, const ZOVKRYKey& key, const std::shared_ptr<Caches>& caches);

// dh.cpp
ZOVKRYPublicKeyGenAlgorithm* newDhKeyPair(unsigned long bits);
// Both parties to an agreement need the same group, so a side that answers must generate from the
// parameters it was given.
ZOVKRYPublicKeyGenAlgorithm* newDhKeyPair(const ZOVASNDHParms& parameters);
ZOVKRYPublicKeyComputeAlgorithm* newDhAgreement(const ZOVKRYKey& peer);

// ec.cpp
ZOVKRYPublicKeyGenAlgorithm* newEcKeyPair(unsigned long bits);
ZOVKRYPublicKeyGenAlgorithm* newEcKeyPair(const ZOVASNECParameters& parameters);
ZOVKRYSignatureAlgorithm* newEcdsaSignature(Hash hash, const ZOVKRYKey& key);
ZOVKRYVerificationAlgorithm* newEcdsaVerification(Hash hash, const ZOVKRYKey& key,
                                                  const std::shared_ptr<Caches>& caches);
ZOVKRYPublicKeyComputeAlgorithm* newEcdhAgreement(const ZOVKRYKey& peer);

}  // namespace zov::openssl
