// DSA (FIPS 186-4), with keys as in RFC 3279, 2.3.2.
#include "algorithms.h"
#include "signatures.h"

#include <zov/asn1/zovasnutility.h>

#include <openssl/dsa.h>

namespace zov::openssl {
namespace {

// Keys are accepted under either identifier when read; generatePair writes DSA_KEY.
constexpr std::initializer_list<ZOVASNOID::Type> kIdentifiers = {ZOVASNOID::DSA_KEY, ZOVASNOID::DSA};

// OpenSSL makes smaller domain parameters, but then refuses to make a key within them.
constexpr unsigned long kSmallestDomain = 1024;

// NIST SP 800-89, 5.3.1. OpenSSL tests neither g nor y, and where both are 1 one signature fits every message.
void checkElement(Bytes element, Bytes prime) {
    const Number value = toPositive(element);
    const Number last = toPositive(prime);
    // After the subtraction, last is p - 1. With p = 23 it is 22, so 21 passes while 1, 22 and
    // anything larger are refused.
    checkKey(BN_sub_word(last.get(), 1) == 1 && !BN_is_one(value.get()) && BN_cmp(value.get(), last.get()) < 0);
}

// `keyDer` is the key's INTEGER, which OpenSSL calls `name`.
PKey importHalf(const ZOVASNAny& parameters, Bytes keyDer, const char* name, int selection) {
    // Marked secure because the same function reads private values.
    ZOVASNInteger value(ASN_SECURE);
    checkKey(decode(keyDer, value));
    // Generic because the two parameter structures are different types that both have p, q and g.
    const auto within = [&](const auto& domain) {
        checkElement(domain.g.bytes(), domain.p.bytes());
        // Only a public value is an element of the group; a private one is an exponent, so this
        // test does not apply to it. The generator is checked for both halves.
        if (selection == EVP_PKEY_PUBLIC_KEY) checkElement(value.bytes(), domain.p.bytes());
        return importKey("DSA", selection,
                         {{OSSL_PKEY_PARAM_FFC_P, domain.p.bytes()},
                          {OSSL_PKEY_PARAM_FFC_Q, domain.q.bytes()},
                          {OSSL_PKEY_PARAM_FFC_G, domain.g.bytes()},
                          {name, value.bytes()}});
    };
    // The standard parameter form is tried first and the BSAFE one after it; the key is refused
    // only if neither decodes.
    if (ZOVASNDssParms domain; decode(parameters, domain)) return within(domain);
    ZOVASNDssParmsBSAFE domain;
    checkKey(decode(parameters, domain));
    return within(domain);
}

PKey generateDomain(size_t bits) {
    // The subgroup order grows with the prime: 1024 bits go with 160, and 2048 with 256. It is a
    // variable, like bits, because the settings below refer to both by address.
    size_t orderBits = bits <= 1024 ? 160 : 256;
    return generate("DSA", EVP_PKEY_paramgen_init,
                    {OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_FFC_PBITS, &bits),
                     OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_FFC_QBITS, &orderBits), OSSL_PARAM_END});
}

ZOVKRYKeyPair generatePair(const PKey& domain) {
    const PKey key = generateWithin(domain);
    ZOVASNDssParms parameters;
    exportNumber(key, OSSL_PKEY_PARAM_FFC_P, parameters.p);
    exportNumber(key, OSSL_PKEY_PARAM_FFC_Q, parameters.q);
    exportNumber(key, OSSL_PKEY_PARAM_FFC_G, parameters.g);
    ZOVASNInteger publicValue;
    exportNumber(key, OSSL_PKEY_PARAM_PUB_KEY, publicValue);
    ZOVASNInteger privateValue(ASN_SECURE);
    exportNumber(key, OSSL_PKEY_PARAM_PRIV_KEY, privateValue);
    // The public value is wrapped as a complete DER INTEGER, which is what importHalf decodes when
    // the key is read back.
    return wrapPair(ZOVASNOID::DSA_KEY, parameters, ZOVASNUtility::getDEREncoding(publicValue).bytes(), privateValue);
}

}  // namespace

ZOVKRYPublicKeyGenAlgorithm* newDsaKeyPair(unsigned long bits) {
    if (bits == 0) bits = kDefaultBits;
    // Sizes outside the range give null here, before any generation starts; 0 has already been
    // replaced by the default.
    if (bits < kSmallestDomain || bits > OPENSSL_DSA_MAX_MODULUS_BITS) return nullptr;
    // The domain is generated inside the function, so the slow search for primes waits until a
    // pair is requested.
    return new KeyPairGenerator([bits] { return generatePair(generateDomain(bits)); });
}

// The domain is imported once and kept by the generator, so unusable parameters throw here and all
// its pairs share the same p, q and g.
ZOVKRYPublicKeyGenAlgorithm* newDsaKeyPair(const ZOVASNDssParms& parameters) {
    PKey imported = importKey("DSA", EVP_PKEY_KEY_PARAMETERS,
                              {{OSSL_PKEY_PARAM_FFC_P, parameters.p.bytes()},
                               {OSSL_PKEY_PARAM_FFC_Q, parameters.q.bytes()},
                               {OSSL_PKEY_PARAM_FFC_G, parameters.g.bytes()}});
    return new KeyPairGenerator([domain = std::move(imported)] { return generatePair(domain); });
}

// The key is decoded and checked when the algorithm is created, so a bad key throws here and not
// at the first signature.
ZOVKRYSignatureAlgorithm* newDsaSignature(Hash hash, const ZOVKRYKey& key) {
    if (isForeign(key)) return nullptr;
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    unwrap(key, info, kIdentifiers);
    const PKey imported = importHalf(info.privateKeyAlgorithm.parameters, info.privateKey.bytes(),
                                     OSSL_PKEY_PARAM_PRIV_KEY, EVP_PKEY_KEYPAIR);
    // The local key handle ends with this function; OpenSSL's context holds a reference of its
    // own, which keeps the key alive for signing.
    return newSignature(hash, begin(imported.get(), EVP_PKEY_sign_init, ZOVKRY_ERR_SIGNATURE_FAILED));
}

ZOVKRYVerificationAlgorithm* newDsaVerification(Hash hash, const ZOVKRYKey& key,
                                                const std::shared_ptr<Caches>& caches) {
    if (isForeign(key)) return nullptr;
    // Decoding and the element checks sit in the function passed along, so they run just when
    // importedOnce calls it. The hash plays no part in this lookup, so verifications with
    // different hashes can use the same imported key.
    const Imported<EVP_PKEY> imported = importedOnce<EVP_PKEY>(caches, KeyKind::Dsa, key, [&] {
        ZOVASNSubjectPublicKeyInfo info;
        unwrap(key, info, kIdentifiers);
        return importHalf(info.algorithm.parameters, info.subjectPublicKey.bytes(), OSSL_PKEY_PARAM_PUB_KEY,
                          EVP_PKEY_PUBLIC_KEY);
    });
    // The text names the hash as well as DSA, which tells verdicts on the same key under different
    // hashes apart.
    return newVerification(hash, begin(imported.key.get(), EVP_PKEY_verify_init, ZOVKRY_ERR_VERIFICATION_FAILED),
                           imported.verdicts([hash] { return std::string("DSA with ") + nameOf(hash); }));
}

}  // namespace zov::openssl
