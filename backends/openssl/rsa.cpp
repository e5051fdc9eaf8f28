// RSA (RFC 8017): keys, PKCS#1 v1.5 and PSS signatures, and encryption.
#include "algorithms.h"
#include "collecting.h"
#include "signatures.h"

#include <zov/asn1/zovasnutility.h>

#include <openssl/rsa.h>

#include <algorithm>
#include <array>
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
// The RSA functions take an RSA, whose making and freeing (its lock, its extra data, its engine) cost more than half of
// what converting a modulus of 2048 bits does. So the RSA is made when the key first checks a signature, once for every
// verification and every thread that shares the key, and never for a key that checks none; it then owns the numbers.
class PublicKey {
public:
    explicit PublicKey(const ZOVKRYKey& key) {
        withPublicNumbers(key, [&](const PublicNumbers& numbers) {
            modulus_.reset(toPositive(numbers.modulus).release());
            exponent_.reset(toPositive(numbers.exponent).release());
            // BN_num_bytes of the number, by its octets, which cost less than asking the number.
            const auto leading = std::ranges::find_if(numbers.modulus, [](unsigned char octet) { return octet != 0; });
            octets_ = static_cast<size_t>(numbers.modulus.end() - leading);
        });
    }
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    /// The length of the modulus in octets, which is RSA_size of the RSA, and the length of every signature.
    size_t octets() const noexcept { return octets_; }

    /// The key as an RSA, made on the first call and kept; it throws `error` if that cannot be made, and the next call
    /// tries again. Threads may share what it returns as they share the key: the public operation keeps the Montgomery
    /// form that it makes under a lock of the RSA's own.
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
    size_t octets_ = 0;
    MadeOnFirstUse<RSA, RSA_free> rsa_;
};

// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }   (RFC 8017, 9.2), in DER with
// NULL parameters, up to the digest's octets, indexed by Hash: those that note 1 there lists, and for SHA-3 the same
// form under its identifiers. The SHA-2 and SHA-3 identifiers, 2.16.840.1.101.3.4.2.n, differ only in n and in the
// digest's length.
struct DigestInfoPrefix {
    std::array<unsigned char, 19> octets;
    size_t size;
};

constexpr DigestInfoPrefix nistPrefix(unsigned char lastArc, unsigned char digestLength) {
    return {{0x30, static_cast<unsigned char>(0x11 + digestLength), 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
             0x65, 0x03, 0x04, 0x02, lastArc, 0x05, 0x00, 0x04, digestLength},
            19};
}

constexpr DigestInfoPrefix kDigestInfoPrefixes[] = {
    {{0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}, 18},
    {{0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14}, 15},
    nistPrefix(0x04, 28),
    nistPrefix(0x01, 32),
    nistPrefix(0x02, 48),
    nistPrefix(0x03, 64),
    nistPrefix(0x07, 28),
    nistPrefix(0x08, 32),
    nistPrefix(0x09, 48),
    nistPrefix(0x0a, 64),
};
static_assert(std::size(kDigestInfoPrefixes) == static_cast<size_t>(Hash::SHA3_512) + 1);

// RSASSA-PKCS1-v1_5-VERIFY (RFC 8017, 8.2.2), as RSA_verify gives it: 1 for a match, 0 otherwise. The signature, of the
// modulus's length, is opened by RSA_public_decrypt with its check of the padding, and what that gives must be the
// DigestInfo of the digest. RSA_verify does the same, but holds the DigestInfo and the opened signature in blocks that
// it allocates, wipes and frees, all for public octets: most of what it costs beyond the exponentiation. A method with
// a verification of its own, as an engine may set, is still called.
int verifyPkcs1(const PublicKey& key, Hash hash, Bytes digest, Bytes signature) {
    RSA* const rsa = key.rsa(ZOVKRY_ERR_VERIFICATION_FAILED);
    if (RSA_meth_get_verify(RSA_get_method(rsa)) != nullptr) {
        return RSA_verify(EVP_MD_get_type(fetch(hash)), digest.data(), static_cast<unsigned int>(digest.size()),
                          signature.data(), static_cast<unsigned int>(signature.size()), rsa);
    }
    // Modulus of at most OPENSSL_RSA_MAX_MODULUS_BITS, as toNumber sees to.
    std::array<unsigned char, OPENSSL_RSA_MAX_MODULUS_BITS / 8> opened;
    if (signature.size() != key.octets() || signature.size() > opened.size()) return 0;
    const int length =
        RSA_public_decrypt(static_cast<int>(signature.size()), signature.data(), opened.data(), rsa, RSA_PKCS1_PADDING);
    if (length <= 0) return 0;
    const DigestInfoPrefix& prefix = kDigestInfoPrefixes[static_cast<size_t>(hash)];
    const Bytes info(opened.data(), static_cast<size_t>(length));
    const bool matches = info.size() == prefix.size + digest.size() &&
                         std::ranges::equal(info.first(prefix.size), Bytes(prefix.octets).first(prefix.size)) &&
                         std::ranges::equal(info.subspan(prefix.size), digest);
    return matches ? 1 : 0;
}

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

// The low-level key, which keeps its Montgomery form once the public operation has made it, under a lock of its own.
ZOVKRYVerificationAlgorithm* newRsaVerification(Hash hash, const ZOVKRYKey& key,
                                                const std::shared_ptr<Caches>& caches) {
    if (isForeign(key)) return nullptr;
    Imported<const PublicKey> imported =
        importedOnce<const PublicKey>(caches, KeyKind::Rsa, key, [&] { return PublicKey(key); });

    return new Verification(
        hash,
        [hash, publicKey = std::move(imported.key)](Bytes digest, Bytes signature) {
            return verifyPkcs1(*publicKey, hash, digest, signature);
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
