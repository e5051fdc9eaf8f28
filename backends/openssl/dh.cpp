// Diffie-Hellman (PKCS #3), in the library's own key forms: its private identifier with the parameters {p, g}, the
// private value inside a SEQUENCE, and the public value as an INTEGER's bare content octets.
#include "algorithms.h"
#include "keys.h"

#include <openssl/dh.h>

#include <string>

namespace zov::openssl {
namespace {

// Joins the domain {p, g} with one value, public or private as its name says, into an OpenSSL key.
// The selection has to agree with that name. Parameters that do not decode are reported as a bad
// key.
PKey importHalf(const ZOVASNAny& parameters, const NamedNumber& value, int selection) {
    ZOVASNDHParms domain;
    checkKey(decode(parameters, domain));
    return importKey(
        "DH", selection,
        {{OSSL_PKEY_PARAM_FFC_P, domain.prime.bytes()}, {OSSL_PKEY_PARAM_FFC_G, domain.base.bytes()}, value});
}

PKey importPeer(const ZOVKRYKey& key) {
    ZOVASNSubjectPublicKeyInfo info;
    unwrap(key, info, {ZOVASNOID::DiffieHellman});
    PKey peer = importHalf(info.algorithm.parameters, {OSSL_PKEY_PARAM_PUB_KEY, info.subjectPublicKey.bytes()},
                           EVP_PKEY_PUBLIC_KEY);
    // 1 < y < p - 1 and, in a group that OpenSSL knows, the subgroup as well.
    const Operation checking(EVP_PKEY_CTX_new_from_pkey(context(), peer.get(), nullptr));
    // Done here, once for each peer, so that agree can skip validation for every private key it is
    // used with.
    checkKey(checking && EVP_PKEY_public_check(checking.get()) == 1);
    return peer;
}

// Both decoded structures are marked secure because they hold the private value. No public value
// is supplied, as derivation works from the private one alone.
PKey importPrivate(const ZOVKRYKey& key) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    unwrap(key, info, {ZOVASNOID::DiffieHellman});
    ZOVASNDHPrivateKey inner(ASN_SECURE);
    checkKey(decode(info.privateKey.bytes(), inner));
    return importHalf(info.privateKeyAlgorithm.parameters, {OSSL_PKEY_PARAM_PRIV_KEY, inner.privateValue.bytes()},
                      EVP_PKEY_KEYPAIR);
}

ZOVBuffer agree(const PKey& peer, const ZOVKRYKey& privateKey) {
    constexpr int kError = ZOVKRY_ERR_COMPUTEKEY_FAILED;
    const Operation agreement = begin(importPrivate(privateKey).get(), EVP_PKEY_derive_init, kError);
    // Setting the peer, whose value has been checked, compares the two groups.
    check(EVP_PKEY_CTX_set_dh_pad(agreement.get(), 1) > 0 &&
              EVP_PKEY_derive_set_peer_ex(agreement.get(), peer.get(), 0) > 0,
          kError);
    // Serves twice: it is the room offered to OpenSSL, which then overwrites it with the length
    // written.
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(peer.get()));
    return produce(length, ASN_SECURE, [&](unsigned char* out) {
        check(EVP_PKEY_derive(agreement.get(), out, &length) == 1, kError);
        return length;
    });
}

// A fresh safe prime of 2048 bits or more takes minutes to find, so those sizes are the groups of RFC 7919.
constexpr unsigned long kSmallestNamedGroup = 2048;

bool hasNamedGroup(unsigned long bits) {
    return bits == 2048 || bits == 3072 || bits == 4096 || bits == 6144 || bits == 8192;
}

// For 2048 the setting names the group ffdhe2048; for 1024 it asks for a fresh prime of that many
// bits. The setting points into group and bits, so both must stay alive until generate returns.
PKey generateDomain(size_t bits) {
    std::string group = "ffdhe" + std::to_string(bits);
    const OSSL_PARAM setting = hasNamedGroup(bits)
                                   ? OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0)
                                   : OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_FFC_PBITS, &bits);
    return generate("DH", EVP_PKEY_paramgen_init, {setting, OSSL_PARAM_END});
}

ZOVKRYKeyPair generatePair(const PKey& domain) {
    const PKey key = generateWithin(domain);
    // The parameters are read back from the new key, so each wrapped half carries the p and g that
    // importHalf needs.
    ZOVASNDHParms parameters;
    exportNumber(key, OSSL_PKEY_PARAM_FFC_P, parameters.prime);
    exportNumber(key, OSSL_PKEY_PARAM_FFC_G, parameters.base);
    ZOVASNInteger publicValue;
    exportNumber(key, OSSL_PKEY_PARAM_PUB_KEY, publicValue);
    ZOVASNDHPrivateKey privateKey(ASN_SECURE);
    exportNumber(key, OSSL_PKEY_PARAM_PRIV_KEY, privateKey.privateValue);
    return wrapPair(ZOVASNOID::DiffieHellman, parameters, publicValue.bytes(), privateKey);
}

}  // namespace

ZOVKRYPublicKeyGenAlgorithm* newDhKeyPair(unsigned long bits) {
    if (bits == 0) bits = kDefaultBits;
    // From 2048 bits up just the named sizes pass: 3072 is accepted, 2560 gives null.
    if (bits < kMinimumBits || (bits >= kSmallestNamedGroup && !hasNamedGroup(bits))) return nullptr;
    // Nothing is generated yet. The domain is made inside the function, so for sizes without a
    // named group the slow prime search happens when a pair is requested.
    return new KeyPairGenerator([bits] { return generatePair(generateDomain(bits)); });
}

// Imports the given domain once, so unusable parameters throw here, and each pair generated later
// lies in that same group.
ZOVKRYPublicKeyGenAlgorithm* newDhKeyPair(const ZOVASNDHParms& parameters) {
    PKey imported = importKey(
        "DH", EVP_PKEY_KEY_PARAMETERS,
        {{OSSL_PKEY_PARAM_FFC_P, parameters.prime.bytes()}, {OSSL_PKEY_PARAM_FFC_G, parameters.base.bytes()}});
    return new KeyPairGenerator([domain = std::move(imported)] { return generatePair(domain); });
}

ZOVKRYPublicKeyComputeAlgorithm* newDhAgreement(const ZOVKRYKey& peer) {
    if (isForeign(peer)) return nullptr;
    // The peer is imported and checked when the agreement is created, so a bad one throws here and
    // not at the first computation. The private key arrives with each computation.
    return new Agreement(ZOVKRYKey::ALGORITHM_DH, [imported = importPeer(peer)](const ZOVKRYKey& privateKey) {
        return agree(imported, privateKey);
    });
}

}  // namespace zov::openssl
