// Keys on their way between the library's structures and OpenSSL.
#include "keys.h"

#include "internal/x509/keyinfo.h"

#include <openssl/param_build.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace zov::openssl {
namespace {

// OpenSSL's limit for an RSA modulus, the largest of its limits. It keeps a hostile key from costing minutes.
constexpr size_t kMaxNumberBits = 16384;

bool isAmong(const ZOVASNAlgorithmID& algorithm, std::initializer_list<ZOVASNOID::Type> identifiers) {
    return std::find(identifiers.begin(), identifiers.end(), typeOf(algorithm)) != identifiers.end();
}

// Expects an operation already initialised, for a key or for parameters. OpenSSL allocates the
// result because `made` starts as null, and the returned handle owns it.
PKey run(const Operation& generation) {
    EVP_PKEY* made = nullptr;
    checkGenerated(EVP_PKEY_generate(generation.get(), &made) == 1);
    return PKey(made);
}

void setAlgorithm(ZOVASNAlgorithmID& target, ZOVASNOID::Type identifier, const ZOVASNObject& parameters) {
    checkGenerated(ZOVASNOID::type2oid(target.algorithm, identifier) && decode(parameters, target.parameters));
}

}  // namespace

// A type that cannot be translated or encoded is left out without an error. Its keys then never
// match in strictParts(), which leaves them to unwrap().
EncodedIdentifiers::EncodedIdentifiers(std::initializer_list<ZOVASNOID::Type> identifiers) {
    for (const ZOVASNOID::Type type : identifiers) {
        ZOVASNObjectID identifier;
        ZOVASNBuffer der;
        if (ZOVASNOID::type2oid(identifier, type) && identifier.write(der) == 0) {
            encodings_.emplace_back(asText(der.bytes()));
        }
    }
}

// Compares whole encodings, tag and length included, so an identifier that merely begins like a
// listed one does not match.
bool EncodedIdentifiers::contains(Bytes identifier) const noexcept {
    return std::find(encodings_.begin(), encodings_.end(), asText(identifier)) != encodings_.end();
}

std::optional<PublicKeyParts> strictParts(const ZOVKRYKey& key, const EncodedIdentifiers& identifiers) {
    if (key.getType() != ZOVKRYKey::TYPE_PUBLIC || key.getFormat() != ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER) {
        return {};
    }
    // The parts point into the key's blob, so the key has to outlive them.
    const std::optional<KeyInfoParts> parts = readKeyInfo(key.getKeyBlob().bytes());
    if (!parts || !identifiers.contains(parts->algorithm.whole)) return {};
    return PublicKeyParts{parts->parameters, parts->key};
}

void unwrap(const ZOVKRYKey& key, ZOVASNSubjectPublicKeyInfo& info,
            std::initializer_list<ZOVASNOID::Type> identifiers) {
    // The order matters: `info` has an algorithm to compare only once decoding has succeeded.
    checkKey(key.getType() == ZOVKRYKey::TYPE_PUBLIC &&
             key.getFormat() == ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER &&
             decode(key.getKeyBlob().bytes(), info) && isAmong(info.algorithm, identifiers));
}

void unwrap(const ZOVKRYKey& key, ZOVASNPrivateKeyInfo& info, std::initializer_list<ZOVASNOID::Type> identifiers) {
    checkKey(key.getType() == ZOVKRYKey::TYPE_PRIVATE && key.getFormat() == ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER &&
             decode(key.getKeyBlob().bytes(), info) && isAmong(info.privateKeyAlgorithm, identifiers));
}

Number toNumber(Bytes magnitude, ZOVASNSecurityType security) {
    // Zero and a number beyond the limit are refused by their octets, before anything is converted.
    const Bytes significant = magnitude.subspan(static_cast<size_t>(
        std::find_if(magnitude.begin(), magnitude.end(), [](unsigned char octet) { return octet != 0; }) -
        magnitude.begin()));
    // Counts the bits without leading zeros. 00 80 followed by 127 octets leaves 128 significant
    // ones, 8 * 127 + 8 = 1024 bits. 2049 octets that begin with 01 make 16385 bits and are
    // refused. The emptiness test comes first because front() needs an octet.
    checkKey(!significant.empty() &&
             8 * (significant.size() - 1) + static_cast<size_t>(std::bit_width(significant.front())) <= kMaxNumberBits);
    // OpenSSL wipes the copies that it makes of a secure number.
    Number number(security == ASN_SECURE ? BN_secure_new() : BN_new());
    // `number` is tested first because BN_bin2bn, given null, would allocate an ordinary number of
    // its own, which nothing would free.
    checkKey(number && BN_bin2bn(dataOf(significant), lengthOf(significant), number.get()));
    return number;
}

Number toPositive(Bytes integer, ZOVASNSecurityType security) {
    // The octets 00 80 are 128 and pass; 80 alone is -128 and is refused. A single 00 passes here,
    // and toNumber() then refuses it as zero.
    checkKey(!integer.empty() && (integer.front() & 0x80) == 0);
    return toNumber(integer, security);
}

PKey importKey(const char* type, int selection, std::initializer_list<NamedNumber> numbers) {
    const Handle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
    // The builder keeps only pointers to the numbers until OSSL_PARAM_BLD_to_param copies them, so
    // they have to live until then.
    std::vector<Number> borrowed;
    for (const NamedNumber& named : numbers) {
        // In a key pair the public numbers are treated as secret too, as nothing here tells them
        // from the private ones.
        borrowed.push_back(toPositive(named.integer, selection == EVP_PKEY_KEYPAIR ? ASN_SECURE : ASN_NORMAL));
        checkKey(builder && OSSL_PARAM_BLD_push_BN(builder.get(), named.name, borrowed.back().get()) == 1);
    }
    const Handle<OSSL_PARAM, OSSL_PARAM_free> parameters(OSSL_PARAM_BLD_to_param(builder.get()));
    const Operation importing(EVP_PKEY_CTX_new_from_name(context(), type, nullptr));
    EVP_PKEY* key = nullptr;
    checkKey(parameters && importing && EVP_PKEY_fromdata_init(importing.get()) == 1 &&
             EVP_PKEY_fromdata(importing.get(), &key, selection, parameters.get()) == 1);
    return PKey(key);
}

Operation begin(EVP_PKEY* key, int (*initialise)(EVP_PKEY_CTX*), int error) {
    Operation operation(EVP_PKEY_CTX_new_from_pkey(context(), key, nullptr));
    // Compared with 1 because these functions can also report failure with a negative value, such
    // as -2 for an operation that the key type does not support.
    check(operation && initialise(operation.get()) == 1, error);
    return operation;
}

PKey generate(const char* type, int (*initialise)(EVP_PKEY_CTX*), std::initializer_list<OSSL_PARAM> settings) {
    const Operation generation(EVP_PKEY_CTX_new_from_name(context(), type, nullptr));
    // The operation has to be initialised before it accepts settings. OpenSSL receives a bare
    // pointer and reads up to OSSL_PARAM_END, so a list without it would be read past its end.
    checkGenerated(generation && initialise(generation.get()) == 1 &&
                   EVP_PKEY_CTX_set_params(generation.get(), settings.begin()) == 1);
    return run(generation);
}

PKey generateWithin(const PKey& domain) {
    // The key type and the parameters both come from `domain`, so no settings are needed.
    return run(begin(domain.get(), EVP_PKEY_keygen_init, ZOVKRY_ERR_PUBLICKEYGEN_FAILED));
}

void exportNumber(const PKey& key, const char* name, ZOVASNInteger& target) {
    // Starting from null makes OpenSSL allocate the number, which the handle below then owns and
    // wipes.
    BIGNUM* exported = nullptr;
    checkGenerated(EVP_PKEY_get_bn_param(key.get(), name, &exported) == 1);
    const Number number(exported);
    // With room for the sign bit.
    const int length = BN_num_bits(number.get()) / 8 + 1;
    ZOVASNBuffer octets(target.get_security());
    // A number of 1024 bits gets 1024 / 8 + 1 = 129 octets, the first of them 00; one of 1023 bits
    // gets 128, with the top bit already clear. Without that room a large number would read back
    // as negative, and toPositive() would refuse it.
    checkGenerated(BN_bn2binpad(number.get(), octets.appendUninitialized(static_cast<size_t>(length)), length) > 0 &&
                   target.set_value(octets) == 0);
}

// Both halves carry the same identifier and parameters.
ZOVKRYKeyPair wrapPair(ZOVASNOID::Type identifier, const ZOVASNObject& parameters, Bytes publicBits,
                       const ZOVASNObject& privateKey) {
    ZOVASNSubjectPublicKeyInfo publicInfo;
    setAlgorithm(publicInfo.algorithm, identifier, parameters);
    checkGenerated(publicInfo.subjectPublicKey.set_value(ZOVASNCBuffer(publicBits)) == 0);

    ZOVASNPrivateKeyInfo privateInfo(ASN_SECURE);
    setAlgorithm(privateInfo.privateKeyAlgorithm, identifier, parameters);
    // Holds the private key in the clear, hence the secure buffer.
    ZOVASNBuffer privateDer(ASN_SECURE);
    // Version 0 is the plain PKCS #8 form. The OCTET STRING wraps the complete DER of
    // `privateKey`, which therefore has to be written first.
    checkGenerated(privateInfo.version.set_value(0L) == 0 && privateKey.write(privateDer) == 0 &&
                   privateInfo.privateKey.set_value(privateDer.bytes()) == 0);
    return {ZOVKRYKey(publicInfo), ZOVKRYKey(privateInfo)};
}

}  // namespace zov::openssl
