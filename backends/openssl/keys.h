// Keys on their way between the library's structures and OpenSSL.
//
// They cross as numbers. OpenSSL 3.0's own DER decoders cost several signature checks for each key, and do not know
// all of the library's forms. Whatever is wrong with a key is thrown as ZOVKRY_ERR_INVALID_KEY.
#pragma once

#include "internal/asn1/ber.h"
#include "libcrypto.h"
#include "structures.h"

#include <zov/crypto/zovkryalgorithm.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/x509/keystructures.h>

#include <openssl/bn.h>

#include <optional>
#include <string>
#include <vector>

namespace zov::openssl {

using Number = Handle<BIGNUM, BN_clear_free>;
using PKey = Handle<EVP_PKEY, EVP_PKEY_free>;
using Operation = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

/// The size that RSA, DSA and Diffie-Hellman keys have when 0 is asked for.
inline constexpr unsigned long kDefaultBits = 1024;
/// The smallest RSA and Diffie-Hellman keys that OpenSSL makes.
inline constexpr unsigned long kMinimumBits = 512;

inline void checkKey(bool usable, int line = __builtin_LINE()) { check(usable, ZOVKRY_ERR_INVALID_KEY, line); }

/// Decode a key of the right type and format that has one of these identifiers.
void unwrap(const ZOVKRYKey& key, ZOVASNSubjectPublicKeyInfo& info, std::initializer_list<ZOVASNOID::Type> identifiers);
void unwrap(const ZOVKRYKey& key, ZOVASNPrivateKeyInfo& info, std::initializer_list<ZOVASNOID::Type> identifiers);

/// A SubjectPublicKeyInfo (RFC 5280, 4.1) read strictly, borrowed from the key's encoding.
struct PublicKeyParts {
    Bytes parameters;  ///< What follows the algorithm's OBJECT IDENTIFIER in its SEQUENCE; empty when absent.
    Bytes key;         ///< The BIT STRING after its count of unused bits, which is 0.
};

/// The DER of some OBJECT IDENTIFIERs, for comparing encoded ones without decoding them.
class EncodedIdentifiers {
public:
    explicit EncodedIdentifiers(std::initializer_list<ZOVASNOID::Type> identifiers);
    bool contains(Bytes identifier) const noexcept;

private:
    std::vector<std::string> encodings_;
};

/// The parts of a public key in the SubjectPublicKeyInfo format whose algorithm is among `identifiers`, when it is DER
/// (X.690, 10.1) and its key has whole octets. Nothing otherwise: that key is for unwrap() to read or refuse, with the
/// general decoder, which takes BER, so that a key means the same on either road.
std::optional<PublicKeyParts> strictParts(const ZOVKRYKey& key, const EncodedIdentifiers& identifiers);

/// Reads a magnitude, most significant byte first, such as the OCTET STRING of an EC private key. Zero is refused.
Number toNumber(Bytes magnitude, ZOVASNSecurityType security = ASN_NORMAL);
/// Reads the content octets of an INTEGER, which must be positive. Its top bit is the sign (X.690, 8.3.3), so a
/// number whose leading zero was left out is negative: taking it for its magnitude would give one key two encodings.
Number toPositive(Bytes integer, ZOVASNSecurityType security = ASN_NORMAL);

struct NamedNumber {
    const char* name;
    Bytes integer;  ///< Content octets of an INTEGER.
};

/// A key of OpenSSL's `type`; `selection` is EVP_PKEY_KEY_PARAMETERS, EVP_PKEY_PUBLIC_KEY or EVP_PKEY_KEYPAIR.
PKey importKey(const char* type, int selection, std::initializer_list<NamedNumber> numbers);

/// Begins an operation on a key with a function such as EVP_PKEY_sign_init. The operation shares the key.
Operation begin(EVP_PKEY* key, int (*initialise)(EVP_PKEY_CTX*), int error);

// Generation. Failures are thrown as ZOVKRY_ERR_PUBLICKEYGEN_FAILED.

inline void checkGenerated(bool succeeded, int line = __builtin_LINE()) {
    check(succeeded, ZOVKRY_ERR_PUBLICKEYGEN_FAILED, line);
}

/// Makes a key or domain parameters, as `initialise` says; the list ends with OSSL_PARAM_END.
PKey generate(const char* type, int (*initialise)(EVP_PKEY_CTX*), std::initializer_list<OSSL_PARAM> settings);
/// Makes a key within the domain parameters.
PKey generateWithin(const PKey& domain);
void exportNumber(const PKey& key, const char* name, ZOVASNInteger& target);
/// `publicBits` goes into the SubjectPublicKeyInfo, and the DER of `privateKey` into the PrivateKeyInfo.
ZOVKRYKeyPair wrapPair(ZOVASNOID::Type identifier, const ZOVASNObject& parameters, Bytes publicBits,
                       const ZOVASNObject& privateKey);

/// A generator around `ZOVKRYKeyPair make()`.
template <class Make>
class KeyPairGenerator final : public ZOVKRYPublicKeyGenAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYPublicKeyGenAlgorithm", ZOVKRYPublicKeyGenAlgorithm)

    explicit KeyPairGenerator(Make make) : make_(std::move(make)) {}
    ZOVKRYKeyPair generateKeyPair() override { return make_(); }

private:
    Make make_;
};

/// A key agreement around `ZOVBuffer agree(const ZOVKRYKey& privateKey)`.
template <class Agree>
class Agreement final : public ZOVKRYPublicKeyComputeAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYPublicKeyComputeAlgorithm", ZOVKRYPublicKeyComputeAlgorithm)

    Agreement(ZOVKRYKey::Algorithm algorithm, Agree agree) : algorithm_(algorithm), agree_(std::move(agree)) {}

    ZOVKRYKey computeSharedSecret(const ZOVKRYKey& privateKey) override {
        const ZOVBuffer secret = agree_(privateKey);
        // Callers cut an AES key from it.
        check(secret.size() >= 16, ZOVKRY_ERR_COMPUTEKEY_FAILED);
        return {ZOVKRYKey::TYPE_SHARED_SECRET, algorithm_, ZOVKRYKey::FORMAT_CLEAR_BUFFER, secret.get()};
    }

private:
    ZOVKRYKey::Algorithm algorithm_;
    Agree agree_;
};

}  // namespace zov::openssl
