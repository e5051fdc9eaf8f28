// RSA (RFC 8017): keys, PKCS#1 v1.5 and PSS signatures, and encryption.
#include "algorithms.h"
#include "collecting.h"
#include "signatures.h"

#include <zov/asn1/zovasnutility.h>

#include <openssl/rsa.h>

#include <optional>

namespace zov::openssl {
namespace {

constexpr std::initializer_list<ZOVASNOID::Type> kIdentifiers = {ZOVASNOID::RSA, ZOVASNOID::RSASSAPSSSignature};

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }   (RFC 8017, A.1.1), as the INTEGERs' contents.
struct PublicNumbers {
    Bytes modulus;
    Bytes exponent;
};

// Nothing unless the key is DER and its parameters are NULL or absent, the forms of RFC 8017 (A.1) and RFC 4055 (1.2)
// for a key without restrictions; anything else is for the general decoder.
std::optional<PublicNumbers> strictNumbers(const ZOVKRYKey& key) {
    static const EncodedIdentifiers identifiers(kIdentifiers);
    const auto parts = strictParts(key, identifiers);
    if (!parts || !(parts->parameters.empty() || asText(parts->parameters) == asText(kNullElement))) return {};
    BerCursor<> outer(parts->key);
    std::optional<BerCursor<>> fields = outer.enter(kSequenceIdentifier);
    if (!fields || !outer.atEnd()) return {};
    const std::optional<Bytes> modulus = fields->content(kIntegerIdentifier);
    const std::optional<Bytes> exponent = fields->content(kIntegerIdentifier);
    if (!modulus || !exponent || !fields->atEnd()) return {};
    return PublicNumbers{*modulus, *exponent};
}

// Whether the content octets of an INTEGER give the number 1, in however many octets.
bool isOne(Bytes integer) {
    const Bytes number = shortestForm(integer);
    return number.size() == 1 && number.front() == 1;
}

// Calls `use(const PublicNumbers&)`, which converts each number once, and refuses it as any other bad number. DER is
// read in place; other encodings go through the general decoder.
template <class Use>
auto withPublicNumbers(const ZOVKRYKey& key, Use use) {
    const auto usable = [](const PublicNumbers& numbers) {
        // RFC 8017, 3.1. OpenSSL would take the exponent 1, with which encrypting hides nothing and anybody can sign.
        checkKey(!isOne(numbers.exponent));
        return numbers;
    };
    if (const auto numbers = strictNumbers(key)) return use(usable(*numbers));
    ZOVASNSubjectPublicKeyInfo info;
    unwrap(key, info, kIdentifiers);
    ZOVASNRSAPublicKey decoded;
    checkKey(decode(info.subjectPublicKey.bytes(), decoded));
    return use(usable({decoded.modulus.bytes(), decoded.publicExponent.bytes()}));
}

// A public key for PKCS#1 v1.5 verification: its numbers, converted once as withPublicNumbers reads and checks them.
// RSA_verify takes an RSA, whose making and freeing (its lock, its extra data, its engine) cost more than half of what
// converting a modulus of 2048 bits does. So the RSA is made when the key first checks a signature, once for every
// verification and every thread that shares the key, and never for a key that checks none; it then owns the numbers.
class PublicKey {
public:
    explicit PublicKey(const ZOVKRYKey& key) {
        withPublicNumbers(key, [&](const PublicNumbers& numbers) {
            modulus_.reset(toPositive(numbers.modulus).release());
            exponent_.reset(toPositive(numbers.exponent).release());
        });
    }
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    /// The key as an RSA, made on the first call and kept; it throws `error` if that cannot be made, and the next call
    /// tries again. Threads may share what it returns as they share the key: RSA_verify keeps the Montgomery form that
    /// it makes under a lock of the RSA's own.
    RSA* rsa(int error) const {
        return rsa_.get([&] {
            Handle<RSA, RSA_free> made(RSA_new());
            check(made != nullptr, error);
            RSA_set0_key(made.get(), modulus_.release(), exponent_.release(), nullptr);
            return made;
        });
    }

private:
    // Public, so freed without wiping, as RSA_free frees them. Null once the RSA has taken them.
    using PublicNumber = Handle<BIGNUM, BN_free>;
    mutable PublicNumber modulus_;
    mutable PublicNumber exponent_;
    MadeOnFirstUse<RSA, RSA_free> rsa_;
};

PKey importPublic(const ZOVKRYKey& key) {
    return withPublicNumbers(key, [](const PublicNumbers& numbers) {
        return importKey("RSA", EVP_PKEY_PUBLIC_KEY,
                         {{OSSL_PKEY_PARAM_RSA_N, numbers.modulus}, {OSSL_PKEY_PARAM_RSA_E, numbers.exponent}});
    });
}

PKey importPrivate(const ZOVKRYKey& key) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    unwrap(key, info, kIdentifiers);
    ZOVASNRSAPrivateKey numbers(ASN_SECURE);
    checkKey(decode(info.privateKey.bytes(), numbers));
    return importKey("RSA", EVP_PKEY_KEYPAIR,
                     {{OSSL_PKEY_PARAM_RSA_N, numbers.modulus.bytes()},
                      {OSSL_PKEY_PARAM_RSA_E, numbers.publicExponent.bytes()},
                      {OSSL_PKEY_PARAM_RSA_D, numbers.privateExponent.bytes()},
                      {OSSL_PKEY_PARAM_RSA_FACTOR1, numbers.prime1.bytes()},
                      {OSSL_PKEY_PARAM_RSA_FACTOR2, numbers.prime2.bytes()},
                      {OSSL_PKEY_PARAM_RSA_EXPONENT1, numbers.exponent1.bytes()},
                      {OSSL_PKEY_PARAM_RSA_EXPONENT2, numbers.exponent2.bytes()},
                      {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, numbers.coefficient.bytes()}});
}

// OpenSSL's exponent is 65537.
ZOVKRYKeyPair generatePair(size_t bits) {
    const PKey key = generate("RSA", EVP_PKEY_keygen_init,
                              {OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_RSA_BITS, &bits), OSSL_PARAM_END});
    ZOVASNRSAPublicKey publicKey;
    exportNumber(key, OSSL_PKEY_PARAM_RSA_N, publicKey.modulus);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_E, publicKey.publicExponent);

    ZOVASNRSAPrivateKey privateKey(ASN_SECURE);
    checkGenerated(privateKey.version.set_value(0L) == 0);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_N, privateKey.modulus);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_E, privateKey.publicExponent);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_D, privateKey.privateExponent);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR1, privateKey.prime1);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR2, privateKey.prime2);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT1, privateKey.exponent1);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT2, privateKey.exponent2);
    exportNumber(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, privateKey.coefficient);
    return wrapPair(ZOVASNOID::RSA, ZOVASNNull(), ZOVASNUtility::getDEREncoding(publicKey).bytes(), privateKey);
}

// RSASSA-PSS-params (RFC 4055, 3.1), at their defaults.
struct Pss {
    Hash hash = Hash::SHA1;
    Hash maskHash = Hash::SHA1;
    long saltLength = 20;
};

bool readHash(const ZOVASNAlgorithmID& identifier, Hash& hash) {
    switch (typeOf(identifier)) {
        case ZOVASNOID::SHA1DigestAlgorithm: hash = Hash::SHA1; return true;
        case ZOVASNOID::SHA224DigestAlgorithm: hash = Hash::SHA224; return true;
        case ZOVASNOID::SHA256DigestAlgorithm: hash = Hash::SHA256; return true;
        case ZOVASNOID::SHA384DigestAlgorithm: hash = Hash::SHA384; return true;
        case ZOVASNOID::SHA512DigestAlgorithm: hash = Hash::SHA512; return true;
        case ZOVASNOID::SHA3_224DigestAlgorithm: hash = Hash::SHA3_224; return true;
        case ZOVASNOID::SHA3_256DigestAlgorithm: hash = Hash::SHA3_256; return true;
        case ZOVASNOID::SHA3_384DigestAlgorithm: hash = Hash::SHA3_384; return true;
        case ZOVASNOID::SHA3_512DigestAlgorithm: hash = Hash::SHA3_512; return true;
        default: return false;
    }
}

bool readMaskHash(const ZOVASNAlgorithmID& mask, Hash& hash) {
    ZOVASNAlgorithmID digest;
    return typeOf(mask) == ZOVASNOID::MGF1 && decode(mask.parameters, digest) && readHash(digest, hash);
}

// Nothing for parameters that are malformed or name what is not served.
std::optional<Pss> readPss(const ZOVASNObject& parameters) {
    Pss pss;
    ZOVASNNull null;
    if (!parameters.is_present() || decode(parameters, null)) return pss;

    ZOVASNRSASSAPssParms fields;
    if (!decode(parameters, fields)) return {};
    const ZOVASNAlgorithmID& hash = fields.hashAlgorithm.value;
    const ZOVASNAlgorithmID& mask = fields.maskGenAlgorithm.value;
    if (hash.is_present() && !readHash(hash, pss.hash)) return {};
    if (mask.is_present() && !readMaskHash(mask, pss.maskHash)) return {};
    // To OpenSSL a negative length would mean "accept any".
    if (fields.saltLength.value.get_value(pss.saltLength) != 0 || pss.saltLength < 0) return {};
    long trailer = 0;
    if (fields.trailerField.value.get_value(trailer) != 0 || trailer != 1) return {};
    return pss;
}

Operation beginPss(EVP_PKEY* key, int (*initialise)(EVP_PKEY_CTX*), const Pss& pss, int error) {
    Operation operation = begin(key, initialise, error);
    check(EVP_PKEY_CTX_set_rsa_padding(operation.get(), RSA_PKCS1_PSS_PADDING) > 0 &&
              EVP_PKEY_CTX_set_signature_md(operation.get(), fetch(pss.hash)) > 0 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(operation.get(), fetch(pss.maskHash)) > 0 &&
              EVP_PKEY_CTX_set_rsa_pss_saltlen(operation.get(), static_cast<int>(pss.saltLength)) > 0,
          error);
    return operation;
}

struct Primitive {
    int (*initialise)(EVP_PKEY_CTX*);
    Transform transform;
};

// Either half of a pair can encrypt, and the other half undoes it.
class RsaCipher {
public:
    RsaCipher(const ZOVKRYKey& key, RsaPadding padding, Primitive withPublic, Primitive withPrivate, int error)
        : error_(error) {
        const bool isPrivate = key.getType() == ZOVKRYKey::TYPE_PRIVATE;
        const Primitive primitive = isPrivate ? withPrivate : withPublic;
        transform_ = primitive.transform;
        operation_ = begin((isPrivate ? importPrivate(key) : importPublic(key)).get(), primitive.initialise, error);
        const int mode = padding == RsaPadding::PKCS1 ? RSA_PKCS1_PADDING : RSA_NO_PADDING;
        check(EVP_PKEY_CTX_set_rsa_padding(operation_.get(), mode) > 0, error);
    }

    ZOVBuffer run(const ZOVASNCBuffer& data, ZOVASNSecurityType security) const {
        return apply(transform_, operation_, data.bytes(), security, error_);
    }

private:
    Operation operation_;
    Transform transform_;
    int error_;
};

class Encryption final : public CollectingEncryption {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYEncryptionAlgorithm", ZOVKRYEncryptionAlgorithm)

    // Signing without a digest pads with block type 1 and adds no DigestInfo.
    Encryption(const ZOVKRYKey& key, RsaPadding padding)
        : cipher_(key, padding, {EVP_PKEY_encrypt_init, EVP_PKEY_encrypt}, {EVP_PKEY_sign_init, EVP_PKEY_sign},
                  ZOVKRY_ERR_ENCRYPTION_FAILED) {}

    ZOVBuffer encryptData(const ZOVASNCBuffer& data) override { return cipher_.run(data, ASN_NORMAL); }
    const ZOVBuffer* getIV() override { return nullptr; }

private:
    RsaCipher cipher_;
};

class Decryption final : public CollectingDecryption {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYDecryptionAlgorithm", ZOVKRYDecryptionAlgorithm)

    Decryption(const ZOVKRYKey& key, RsaPadding padding)
        : cipher_(key, padding, {EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover},
                  {EVP_PKEY_decrypt_init, EVP_PKEY_decrypt}, ZOVKRY_ERR_DECRYPTION_FAILED) {}

    ZOVBuffer decryptData(const ZOVASNCBuffer& data) override { return cipher_.run(data, ASN_SECURE); }

private:
    RsaCipher cipher_;
};

}  // namespace

ZOVKRYPublicKeyGenAlgorithm* newRsaKeyPair(unsigned long bits) {
    if (bits == 0) bits = kDefaultBits;
    if (bits < kMinimumBits || bits > OPENSSL_RSA_MAX_MODULUS_BITS) return nullptr;
    return new KeyPairGenerator([bits] { return generatePair(bits); });
}

ZOVKRYSignatureAlgorithm* newRsaSignature(Hash hash, const ZOVKRYKey& key) {
    if (isForeign(key)) return nullptr;
    Operation signing = begin(importPrivate(key).get(), EVP_PKEY_sign_init, ZOVKRY_ERR_SIGNATURE_FAILED);
    check(EVP_PKEY_CTX_set_signature_md(signing.get(), fetch(hash)) > 0, ZOVKRY_ERR_SIGNATURE_FAILED);
    return newSignature(hash, std::move(signing));
}

// The low-level key, which keeps its Montgomery form once RSA_verify has made it, under a lock of its own.
ZOVKRYVerificationAlgorithm* newRsaVerification(Hash hash, const ZOVKRYKey& key,
                                                const std::shared_ptr<Caches>& caches) {
    if (isForeign(key)) return nullptr;
    Imported<const PublicKey> imported =
        importedOnce<const PublicKey>(caches, KeyKind::Rsa, key, [&] { return PublicKey(key); });

    const int digestType = EVP_MD_get_type(fetch(hash));
    return new Verification(
        hash,
        [digestType, publicKey = std::move(imported.key)](Bytes digest, Bytes signature) {
            return RSA_verify(digestType, digest.data(), static_cast<unsigned int>(digest.size()), signature.data(),
                              static_cast<unsigned int>(signature.size()),
                              publicKey->rsa(ZOVKRY_ERR_VERIFICATION_FAILED));
        },
        imported.verdicts([hash] { return std::string("RSA PKCS#1 v1.5 with ") + nameOf(hash); }));
}

ZOVKRYSignatureAlgorithm* newPssSignature(const ZOVKRYKey& key, const ZOVASNObject& parameters) {
    const auto pss = readPss(parameters);
    if (!pss || isForeign(key)) return nullptr;
    return newSignature(pss->hash,
                        beginPss(importPrivate(key).get(), EVP_PKEY_sign_init, *pss, ZOVKRY_ERR_SIGNATURE_FAILED));
}

ZOVKRYVerificationAlgorithm* newPssVerification(const ZOVKRYKey& key, const ZOVASNObject& parameters,
                                                const std::shared_ptr<Caches>& caches) {
    const auto pss = readPss(parameters);
    if (!pss || isForeign(key)) return nullptr;
    const Imported<EVP_PKEY> imported =
        importedOnce<EVP_PKEY>(caches, KeyKind::RsaPss, key, [&] { return importPublic(key); });
    // The parameters as read, so that two encodings of the same ones share verdicts.
    const auto scheme = [&pss] {
        return std::string("RSASSA-PSS with ") + nameOf(pss->hash) + ", MGF1 with " + nameOf(pss->maskHash) +
               ", salt " + std::to_string(pss->saltLength);
    };
    return newVerification(pss->hash,
                           beginPss(imported.key.get(), EVP_PKEY_verify_init, *pss, ZOVKRY_ERR_VERIFICATION_FAILED),
                           imported.verdicts(scheme));
}

ZOVKRYEncryptionAlgorithm* newRsaEncryption(RsaPadding padding, const ZOVKRYKey& key) {
    return isForeign(key) ? nullptr : new Encryption(key, padding);
}

ZOVKRYDecryptionAlgorithm* newRsaDecryption(RsaPadding padding, const ZOVKRYKey& key) {
    return isForeign(key) ? nullptr : new Decryption(key, padding);
}

}  // namespace zov::openssl
