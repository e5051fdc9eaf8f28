// Random data, and secret keys that are random or derived from a password.
#include "algorithms.h"
#include "structures.h"

#include <zov/crypto/pkcs12derivation.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>

#include <openssl/rand.h>

#include <climits>
#include <optional>

namespace zov::openssl {
namespace {

using enum ZOVKRYKey::Algorithm;

// The checks below raise failures of key and vector generation with this code; plain random data
// carries a code of its own.
constexpr int kError = ZOVKRY_ERR_SECRETKEYGEN_FAILED;

// The seed is additional input to this thread's generator (NIST SP 800-90A, 8.7.2), and so never replaces entropy.
ZOVBuffer randomBytes(size_t length, Bytes seed, ZOVASNSecurityType security, int error) {
    // Comes before any allocation, since produce() later narrows the length to an unsigned int.
    check(length <= ZOVASNCBuffer::kMaxLength, error);
    return produce(length, security, [&](unsigned char* out) {
        EVP_RAND_CTX* const generator = RAND_get0_private(context());
        // The two zeros ask for no minimum strength and no forced reseeding. A null generator,
        // when the thread's one could not be set up, fails here as a refused request does.
        check(generator && EVP_RAND_generate(generator, out, length, 0, 0, seed.data(), seed.size()) == 1, error);
        return length;
    });
}

class Random final : public ZOVKRYRandomDataGenAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYRandomDataGenAlgorithm", ZOVKRYRandomDataGenAlgorithm)

    explicit Random(Bytes seed) : seed_(seed, ASN_SECURE) {}

    // The seed goes into each request, yet equal seeds do not give equal data, because the
    // generator's own state still decides the output.
    ZOVBuffer generateRandomData(unsigned long length) override {
        return randomBytes(length, seed_.bytes(), ASN_SECURE, ZOVKRY_ERR_RANDOMDATAGEN_FAILED);
    }
    void reservedOperation() override {}

private:
    ZOVBuffer seed_;
};

struct KeyShape {
    ZOVKRYKey::Algorithm cipher;
    size_t length;
};

// The remainder is tested first because the division would hide it: 100 bits would pass on as 12
// octets, while 128 bits give 16. Nothing is returned for a length that the cipher does not take.
std::optional<KeyShape> shapeOf(ZOVKRYKey::Algorithm cipher, unsigned long bits) {
    if (bits % 8 != 0 || !isKeyLength(cipher, bits / 8)) return {};
    return KeyShape{cipher, bits / 8};
}

// The ciphers that PBES2 and encrypted PEM name by identifier.
struct NamedCipher {
    ZOVASNOID::Type identifier;
    Cipher cipher;
    KeyShape shape;
};

// Key lengths are in octets and must agree with the cipher beside them: Pbes2Key derives as many
// octets as the shape says, but PemKey goes by the cipher's own key length.
constexpr NamedCipher kNamedCiphers[] = {
    {ZOVASNOID::AES128CBCPAD, Cipher::AES_128_CBC, {ALGORITHM_AES, 16}},
    {ZOVASNOID::AES192CBCPAD, Cipher::AES_192_CBC, {ALGORITHM_AES, 24}},
    {ZOVASNOID::AES256CBCPAD, Cipher::AES_256_CBC, {ALGORITHM_AES, 32}},
    {ZOVASNOID::TripleDESCBC, Cipher::DES_EDE3_CBC, {ALGORITHM_DES3KEY, 24}},
    {ZOVASNOID::DESCBC, Cipher::DES_CBC, {ALGORITHM_DES, 8}},
    {ZOVASNOID::RC2CBC, Cipher::RC2_CBC, {ALGORITHM_RC2, 16}},
};

// The result points into the static table, so it stays valid and is not to be freed; null means
// that the identifier is not served.
const NamedCipher* findCipher(ZOVASNOID::Type identifier) {
    for (const NamedCipher& named : kNamedCiphers) {
        if (named.identifier == identifier) return &named;
    }
    return nullptr;
}

// generateKey() is fixed here, and a subclass supplies the octets through keyBytes() and the
// vector through generateIV(). The shape's length is only a request to keyBytes(); nothing here
// compares the result with it.
class KeyGenerator : public ZOVKRYSecretKeyGenAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYSecretKeyGenAlgorithm", ZOVKRYSecretKeyGenAlgorithm)

    explicit KeyGenerator(KeyShape shape) : shape_(shape) {}

    ZOVKRYKey generateKey() final {
        return {ZOVKRYKey::TYPE_SECRET, shape_.cipher, ZOVKRYKey::FORMAT_CLEAR_BUFFER, keyBytes().get()};
    }

protected:
    const KeyShape& shape() const { return shape_; }

private:
    virtual ZOVBuffer keyBytes() = 0;

    KeyShape shape_;
};

class RandomKey final : public KeyGenerator {
public:
    using KeyGenerator::KeyGenerator;

    ZOVBuffer generateIV(unsigned long length) override {
        // A length of 0 asks for the cipher's usual vector length. A vector is no secret, hence
        // ASN_NORMAL.
        return randomBytes(length > 0 ? length : ivLengthOf(shape().cipher), {}, ASN_NORMAL, kError);
    }

private:
    ZOVBuffer keyBytes() override {
        const ZOVBuffer bytes = randomBytes(shape().length, {}, ASN_SECURE, kError);
        const ZOVKRYKey::Algorithm cipher = shape().cipher;
        // DES keeps the lowest bit of each key octet for odd parity, which random octets meet only
        // by chance: 0x06 has two bits set and becomes 0x07. Other ciphers use all the bits as
        // drawn.
        const bool des = cipher == ALGORITHM_DES || cipher == ALGORITHM_DES2KEY || cipher == ALGORITHM_DES3KEY;
        return des ? ZOVKRYUtility::DesParityCorrect(bytes) : bytes;
    }
};

// A scheme fixes its own vector, so the length that generateIV is asked for plays no part.
class DerivedKey : public KeyGenerator {
public:
    // Nothing is derived yet, so a count out of range is refused only when the key, or a vector
    // that needs deriving, is asked for.
    DerivedKey(KeyShape shape, Hash hash, const PasswordInput& input)
        : KeyGenerator(shape),
          hash_(hash),
          password_(input.password, ASN_SECURE),
          salt_(input.salt),
          count_(input.count) {}

protected:
    // A count from a file may be a negative number in disguise, which would never finish.
    void checkCount() const { check(count_ <= INT_MAX, kError); }

    ZOVBuffer deriveBytes(Kdf kdf, size_t length, const OSSL_PARAM& extra = OSSL_PARAM_END) {
        checkCount();
        // The parameters borrow the password, the salt and count_, which are members and so
        // outlive the call. Without an `extra`, its default ends the list early and the second end
        // marker is never reached.
        return derive(kdf,
                      {hashParam(OSSL_KDF_PARAM_DIGEST, hash_), octetsParam(OSSL_KDF_PARAM_PASSWORD, password_.bytes()),
                       octetsParam(OSSL_KDF_PARAM_SALT, salt_.bytes()),
                       OSSL_PARAM_construct_ulong(OSSL_KDF_PARAM_ITER, &count_), extra, OSSL_PARAM_END},
                      length, kError);
    }

    Hash hash_;
    ZOVBuffer password_;
    ZOVBuffer salt_;
    unsigned long count_;
};

// RFC 8018, 6.1.1: one derivation gives the key and then the vector.
class Pbes1Key final : public DerivedKey {
public:
    using DerivedKey::DerivedKey;

    // The 16 octets of derived() split in two: octets 0 to 7 are the key, 8 to 15 the vector.
    ZOVBuffer generateIV(unsigned long) override { return ZOVBuffer(derived().last(8), ASN_SECURE); }

private:
    ZOVBuffer keyBytes() override { return ZOVBuffer(derived().first(8), ASN_SECURE); }

    // Key and vector must come from the same derivation, so the first caller runs it and the other
    // reuses it, in either order. If it throws, derived_ stays empty and the next call tries
    // again. There is no lock, so threads must not share the object, and the view returned lives
    // only as long as it does.
    Bytes derived() {
        if (derived_.empty()) derived_ = deriveBytes(Kdf::PBKDF1, 16);
        return derived_.bytes();
    }

    ZOVBuffer derived_;
};

// The library's own derivation, over OpenSSL's digest: PKCS12KDF frees its copies of the password without wiping them.
class Pkcs12Key final : public DerivedKey {
public:
    using DerivedKey::DerivedKey;

    // Unlike PBES1, key and vector are separate derivations, told apart by the id, and each runs
    // the full count.
    ZOVBuffer generateIV(unsigned long) override {
        return deriveFor(Pkcs12Derivation::kIv, ivLengthOf(shape().cipher));
    }

private:
    ZOVBuffer keyBytes() override { return deriveFor(Pkcs12Derivation::kKey, shape().length); }

    ZOVBuffer deriveFor(unsigned char id, size_t length) {
        // This path does not pass through deriveBytes(), so it has to check the count itself.
        checkCount();
        const auto blockSize = static_cast<size_t>(EVP_MD_get_block_size(fetch(hash_)));
        const std::unique_ptr<ZOVKRYDigestAlgorithm> digest(newDigest(hash_));
        return Pkcs12Derivation{password_.bytes(), salt_.bytes(), count_, blockSize}.derive(*digest, id, length);
    }
};

// RFC 8018, 6.2.
class Pbes2Key final : public DerivedKey {
public:
    Pbes2Key(KeyShape shape, Hash hash, const PasswordInput& input, Bytes iv)
        : DerivedKey(shape, hash, input), iv_(iv) {}

    ZOVBuffer generateIV(unsigned long) override { return iv_; }

private:
    ZOVBuffer keyBytes() override {
        // Stored files have counts and salts below the minimums of NIST SP 800-132.
        int withoutMinimums = 1;
        // The flag also lifts the minimum key length of 112 bits, which the 8 octets of a DES key
        // would miss. It is borrowed from the local variable, which lasts until the derivation
        // returns.
        return deriveBytes(Kdf::PBKDF2, shape().length,
                           OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &withoutMinimums));
    }

    ZOVBuffer iv_;
};

std::optional<Hash> hashOfPrf(const ZOVASNAlgorithmID& prf) {
    // RFC 8018 makes HMAC with SHA-1 the default, and DER leaves a default out.
    if (!prf.is_present()) return Hash::SHA1;
    switch (typeOf(prf)) {
        case ZOVASNOID::HMACWithSHA1DigestAlgorithm: return Hash::SHA1;
        case ZOVASNOID::HMACWithSHA224DigestAlgorithm: return Hash::SHA224;
        case ZOVASNOID::HMACWithSHA256DigestAlgorithm: return Hash::SHA256;
        case ZOVASNOID::HMACWithSHA384DigestAlgorithm: return Hash::SHA384;
        case ZOVASNOID::HMACWithSHA512DigestAlgorithm: return Hash::SHA512;
        default: return {};
    }
}

// The derivation of a PEM block with a DEK-Info header: one round of MD5, salted with the start of the vector.
class PemKey final : public KeyGenerator {
public:
    PemKey(const NamedCipher& named, Bytes password, Bytes iv)
        : KeyGenerator(named.shape), cipher_(fetch(named.cipher)), password_(password, ASN_SECURE), iv_(iv) {}

    ZOVBuffer generateIV(unsigned long) override { return iv_; }

private:
    ZOVBuffer keyBytes() override {
        // EVP_BytesToKey takes the salt without a length and reads PKCS5_SALT_LEN octets, 8, so a
        // shorter vector would be read past its end.
        check(iv_.size() >= PKCS5_SALT_LEN, kError);
        return produce(EVP_MAX_KEY_LENGTH, ASN_SECURE, [&](unsigned char* out) {
            const Bytes password = password_.bytes();
            // Given null data, EVP_BytesToKey returns the key length without writing a key, so an
            // empty password must go through dataOf(). The result is the cipher's key length, 32
            // for AES-256, to which produce() cuts the buffer. The last null declines a derived
            // vector, as the block brings its own.
            const int length = EVP_BytesToKey(cipher_, fetch(Hash::MD5), iv_.getValue(), dataOf(password),
                                              lengthOf(password), 1, out, nullptr);
            check(length > 0, kError);
            return length;
        });
    }

    const EVP_CIPHER* cipher_;
    ZOVBuffer password_;
    ZOVBuffer iv_;
};

}  // namespace

ZOVKRYRandomDataGenAlgorithm* newRandom(const ZOVASNCBuffer* seed) {
    return new Random(seed ? seed->bytes() : Bytes());
}

// As in the makers below, null means that the request is not served, and an object returned is the
// caller's to delete.
ZOVKRYSecretKeyGenAlgorithm* newRandomKey(ZOVKRYKey::Algorithm cipher, unsigned long bits) {
    const auto shape = shapeOf(cipher, bits);
    return shape ? new RandomKey(*shape) : nullptr;
}

ZOVKRYSecretKeyGenAlgorithm* newPbes1Key(Hash hash, const PasswordInput& input) {
    return new Pbes1Key({ALGORITHM_DES, 8}, hash, input);
}

ZOVKRYSecretKeyGenAlgorithm* newPkcs12Key(ZOVKRYKey::Algorithm cipher, unsigned long bits, const PasswordInput& input) {
    const auto shape = shapeOf(cipher, bits);
    return shape ? new Pkcs12Key(*shape, Hash::SHA1, input) : nullptr;
}

// Malformed parameters throw, while well-formed ones that name an unserved scheme, cipher or PRF
// give null.
ZOVKRYSecretKeyGenAlgorithm* newPbes2Key(Bytes password, Bytes parameters) {
    ZOVASNPKCS5PBES2Params scheme;
    check(decode(parameters, scheme), kError);
    // RC2 would need its own form of parameters (RFC 8018, B.2.3).
    const NamedCipher* const named = findCipher(typeOf(scheme.encryptionScheme));
    if (typeOf(scheme.keyDerivationFunc) != ZOVASNOID::PKCS5_PBKDF2 || !named || named->cipher == Cipher::RC2_CBC) {
        return nullptr;
    }

    ZOVASNPKCS5PBKDF2Params derivation;
    long count = 0;
    // A negative count passes here and is refused at derivation: -1 becomes the largest unsigned
    // long, which is above INT_MAX.
    check(decode(scheme.keyDerivationFunc.parameters, derivation) && derivation.iterationCount.get_value(count) == 0,
          kError);
    const auto hash = hashOfPrf(derivation.prf);
    if (!hash) return nullptr;

    ZOVASNOctetString iv;
    const ZOVASNAny& cipherParameters = scheme.encryptionScheme.parameters;
    // Absent parameters leave the vector empty; present ones must decode as an octet string.
    check(!cipherParameters.is_present() || decode(cipherParameters, iv), kError);
    // The cipher decides the key's length: the library's own writer says 32 whatever the cipher.
    return new Pbes2Key(named->shape, *hash, {password, derivation.salt.bytes(), static_cast<unsigned long>(count)},
                        iv.bytes());
}

// RC2 is served here, unlike in PBES2, since the vector comes separately and no cipher parameters
// need reading. A vector that is too short shows only when the key is generated.
ZOVKRYSecretKeyGenAlgorithm* newPemKey(Bytes password, Bytes iv, const ZOVASNObjectID& cipher) {
    const NamedCipher* const named = findCipher(ZOVASNOID::oid2Type(cipher));
    return named ? new PemKey(*named, password, iv) : nullptr;
}

}  // namespace zov::openssl
