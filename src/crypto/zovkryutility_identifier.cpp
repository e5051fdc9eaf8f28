// Signing, verification and public-key encryption by algorithm identifier.
#include "zovkryutility_identifier.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/algorithmid.h>

namespace {

// Turns an algorithm identifier and a key into the operation that serves them. For signatures,
// kSchemes ties an identifier to its signer, its verifier and a name; signData and verifyData
// check the type of the key, look up the row by identifier and call through it, while
// signatureNamed searches the same rows by name. Encryption has no table: chooseEncryption decides
// between RSA and the hybrid scheme from the identifier and the key together. The overloads that
// take a key in its container convert it and hand over to those that take a ZOVKRYKey.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

// One row of the dispatch table. The function pointers have the signature shared by the plain
// schemes, which has no place for algorithm parameters.
struct SignatureScheme {
    zov::Arcs identifier;
    // May be null; signData tests it before the call.
    ZOVBuffer (*sign)(const ZOVKRYKey&, const ZOVASNCBuffer&, const Factory*);
    // Null in the RSASSA-PSS row alone, which verifyData serves by another call. It does not test
    // this pointer, so a new row needs a verifier or a branch of its own.
    bool (*verify)(const ZOVKRYKey&, const ZOVASNCBuffer&, const ZOVASNCBuffer&, const Factory*);
    // Empty keeps the row out of signatureNamed; it can still be found by identifier.
    std::string_view name;
};

// Pastes one operation into both function names, so that a signer cannot be paired with the
// verifier of another scheme: MD5WithRSA gives signData_MD5WithRSA and verifyData_MD5WithRSA.
#define ZOV_SCHEME(identifier, operation, name)                                                                      \
    {                                                                                                                \
        ZOVASNOID::VALUE_##identifier, &ZOVKRYUtility::signData_##operation, &ZOVKRYUtility::verifyData_##operation, \
            name                                                                                                     \
    }
// Searched from the top, and the first match wins, so identifiers and the names that are not empty
// must stay distinct. Operations may repeat: both SHA-1 with RSA identifiers lead to the same pair
// of functions.
constexpr SignatureScheme kSchemes[] = {
    ZOV_SCHEME(MD2WithRSASignature, MD2WithRSA, ""),
    ZOV_SCHEME(MD5WithRSASignature, MD5WithRSA, "rsawithmd5"),
    ZOV_SCHEME(SHA1WithRSASignature, SHA1WithRSA, "rsawithsha1"),
    ZOV_SCHEME(SHA1WithRSASignature_OIW, SHA1WithRSA, ""),
    ZOV_SCHEME(SHA224WithRSASignature, SHA224WithRSA, "rsawithsha224"),
    ZOV_SCHEME(SHA256WithRSASignature, SHA256WithRSA, "rsawithsha256"),
    ZOV_SCHEME(SHA384WithRSASignature, SHA384WithRSA, "rsawithsha384"),
    ZOV_SCHEME(SHA512WithRSASignature, SHA512WithRSA, "rsawithsha512"),
    ZOV_SCHEME(SHA3_224WithRSASignature, SHA3_224WithRSA, "rsawithsha3_224"),
    ZOV_SCHEME(SHA3_256WithRSASignature, SHA3_256WithRSA, "rsawithsha3_256"),
    ZOV_SCHEME(SHA3_384WithRSASignature, SHA3_384WithRSA, "rsawithsha3_384"),
    ZOV_SCHEME(SHA3_512WithRSASignature, SHA3_512WithRSA, "rsawithsha3_512"),
    // Its operations also take the parameters, and so are called apart.
    {ZOVASNOID::VALUE_RSASSAPSSSignature, nullptr, nullptr, "rsassapss"},
    ZOV_SCHEME(EC_ecdsa_with_SHA1, ECDSAWithSHA1, "ecdsawithsha1"),
    // It names no hash to sign with.
    {ZOVASNOID::VALUE_EC_ecdsa, nullptr, &ZOVKRYUtility::verifyData_ECDSA, ""},
    ZOV_SCHEME(EC_ecdsa_with_SHA224, ECDSAWithSHA224, "ecdsawithsha224"),
    ZOV_SCHEME(EC_ecdsa_with_SHA256, ECDSAWithSHA256, "ecdsawithsha256"),
    ZOV_SCHEME(EC_ecdsa_with_SHA384, ECDSAWithSHA384, "ecdsawithsha384"),
    ZOV_SCHEME(EC_ecdsa_with_SHA512, ECDSAWithSHA512, "ecdsawithsha512"),
    ZOV_SCHEME(EC_ecdsa_with_SHA3_224, ECDSAWithSHA3_224, "ecdsawithsha3_224"),
    ZOV_SCHEME(EC_ecdsa_with_SHA3_256, ECDSAWithSHA3_256, "ecdsawithsha3_256"),
    ZOV_SCHEME(EC_ecdsa_with_SHA3_384, ECDSAWithSHA3_384, "ecdsawithsha3_384"),
    ZOV_SCHEME(EC_ecdsa_with_SHA3_512, ECDSAWithSHA3_512, "ecdsawithsha3_512"),
    ZOV_SCHEME(SHA1WithDSASignature, SHA1WithDSA, "dsawithsha1"),
    ZOV_SCHEME(SHA1WithDSASignature_OIW, SHA1WithDSA, ""),
    ZOV_SCHEME(SHA224WithDSASignature, SHA224WithDSA, "dsawithsha224"),
    ZOV_SCHEME(SHA256WithDSASignature, SHA256WithDSA, "dsawithsha256"),
    ZOV_SCHEME(SHA3_224WithDSASignature, SHA3_224WithDSA, "dsawithsha3_224"),
    ZOV_SCHEME(SHA3_256WithDSASignature, SHA3_256WithDSA, "dsawithsha3_256"),
    ZOV_SCHEME(SHA3_384WithDSASignature, SHA3_384WithDSA, "dsawithsha3_384"),
    ZOV_SCHEME(SHA3_512WithDSASignature, SHA3_512WithDSA, "dsawithsha3_512"),
    ZOV_SCHEME(ZOV_Dilithium_with_SHA256, SHA256WithDilithium, "dilithium"),
    ZOV_SCHEME(ZOV_Dilithium_with_SHA384, SHA384WithDilithium, ""),
    ZOV_SCHEME(ZOV_Dilithium_with_SHA512, SHA512WithDilithium, ""),
};

// The pointer leads into the static table and stays valid; null means an unknown identifier, which
// callers turn into refuseSignature.
const SignatureScheme* findScheme(const ZOVASNAlgorithmID& id) {
    for (const SignatureScheme& scheme : kSchemes) {
        if (id.algorithm.is_equal(scheme.identifier)) return &scheme;
    }
    return nullptr;
}

bool isPss(const ZOVASNAlgorithmID& id) { return id.algorithm.is_equal(ZOVASNOID::VALUE_RSASSAPSSSignature); }

// The exception is given just an error code, so the identifier is written to the trace before the
// throw.
[[noreturn]] void refuseSignature(const ZOVASNAlgorithmID& id) {
    zov::traceText(kSource, __LINE__, ZOVTrace::KRY, ZOVTrace::MESSAGE,
                   [&](std::ostream& out) { id.algorithm.dump(out << "unknown algorithm: "); });
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
}

// Callers run this before they look at the algorithm, so a key of the wrong type is reported as
// such even if the identifier is unknown too.
void requireType(const ZOVKRYKey& key, ZOVKRYKey::Type type) {
    if (key.getType() != type) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
}

zov::Arcs defaultSignatureOf(const ZOVKRYKey& key) {
    // The limit itself still counts as small: a key of 1024 bits gets SHA-1, one of 2048 gets
    // SHA-256. The size is asked for RSA and DSA keys alone.
    const auto bySize = [&](zov::Arcs small, zov::Arcs large) { return key.getKeySizeInBits() > 1024 ? large : small; };
    switch (key.getAlgorithm()) {
        case ZOVKRYKey::ALGORITHM_RSA:
            return bySize(ZOVASNOID::VALUE_SHA1WithRSASignature, ZOVASNOID::VALUE_SHA256WithRSASignature);
        case ZOVKRYKey::ALGORITHM_DSA:
            return bySize(ZOVASNOID::VALUE_SHA1WithDSASignature, ZOVASNOID::VALUE_SHA256WithDSASignature);
        // This identifier and the Kyber one below name the kind of key and have no row in
        // kSchemes, so signData refuses them.
        case ZOVKRYKey::ALGORITHM_DH: return ZOVASNOID::VALUE_DiffieHellman;
        case ZOVKRYKey::ALGORITHM_EC: return ZOVASNOID::VALUE_EC_ecdsa_with_SHA256;
        case ZOVKRYKey::ALGORITHM_KYBER: return ZOVASNOID::VALUE_ZOV_Kyber;
        case ZOVKRYKey::ALGORITHM_DILITHIUM: return ZOVASNOID::VALUE_ZOV_Dilithium_with_SHA256;
        default: break;
    }
    zov::traceText(kSource, __LINE__, ZOVTrace::KRY, ZOVTrace::MESSAGE, [&](std::ostream& out) {
        ZOVKRYKey::dumpAlgorithm(out << "algorithm ", key.getAlgorithm()) << " - unknown";
    });
    ZOV_THROW(ZOVASNException, 0);
}

enum class Encryption { Rsa, Hybrid };

// The key can decide even where the identifier is unknown here: an EC key with such an identifier
// still gets the hybrid scheme. What matches neither by identifier nor by key is traced and
// refused.
Encryption chooseEncryption(const ZOVKRYKey& key, const ZOVASNAlgorithmID& id) {
    const ZOVKRYKey::Algorithm kind = key.getAlgorithm();
    // Tested first, and either condition is enough: an RSA key stays with RSA even under the Kyber
    // identifier, and the RSA identifier wins over an EC key.
    if (id.algorithm.is_equal(ZOVASNOID::VALUE_RSA) || kind == ZOVKRYKey::ALGORITHM_RSA) return Encryption::Rsa;
    if (id.algorithm.is_equal(ZOVASNOID::VALUE_ZOV_Kyber) || kind == ZOVKRYKey::ALGORITHM_DH ||
        kind == ZOVKRYKey::ALGORITHM_KYBER || kind == ZOVKRYKey::ALGORITHM_EC) {
        return Encryption::Hybrid;
    }
    zov::traceText(kSource, __LINE__, ZOVTrace::KRY, ZOVTrace::MESSAGE, [&](std::ostream& out) {
        id.algorithm.dump(out << "unknown algorithm: ");
        ZOVKRYKey::dumpAlgorithm(out << " unknown algorithm: ", kind);
    });
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
}

}  // namespace

zov::Arcs zov::signatureNamed(std::string_view name) {
    for (const SignatureScheme& scheme : kSchemes) {
        // Without the test for an empty name, an empty argument would match the first unnamed row,
        // the one for MD2.
        if (!scheme.name.empty() && equalsIgnoringCase(scheme.name, name)) return scheme.identifier;
    }
    return {};
}

void ZOVKRYUtility::signData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVASNCBuffer& data,
                             ZOVASNBitString& signature, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "signData(zovkrykey)");
    requireType(key, ZOVKRYKey::TYPE_PRIVATE);
    const bool pss = isPss(algorithm);
    const SignatureScheme* const scheme = findScheme(algorithm);
    // The PSS row has no signer but is let through, as it is served by its own call below. Plain
    // ECDSA has a row too, yet is refused here, though verifyData accepts it.
    if (!scheme || !(pss || scheme->sign)) refuseSignature(algorithm);
    const ZOVBuffer octets =
        pss ? signData_RSASSAPSS(key, algorithm.parameters, data, factory) : scheme->sign(key, data, factory);
    // The output is written last, so a refusal or a failure in signing leaves signature as it was.
    convertBitString(octets.get(), signature);
}

void ZOVKRYUtility::signData(const ZOVASNPrivateKeyInfo& key, const ZOVASNAlgorithmID& algorithm,
                             const ZOVASNCBuffer& data, ZOVASNBitString& signature, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "signData(pki)");
    signData(convertPrivateKey(key), algorithm, data, signature, factory);
}

bool ZOVKRYUtility::verifyData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVASNCBuffer& data,
                               const ZOVASNBitString& signature, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "verifyData(zovkrykey)");
    requireType(key, ZOVKRYKey::TYPE_PUBLIC);
    const bool pss = isPss(algorithm);
    const SignatureScheme* const scheme = findScheme(algorithm);
    if (!scheme) refuseSignature(algorithm);
    // The conversion of the bit string is inside the block, so its failure is traced as well.
    // Errors go on to the caller unchanged: an exception is a third outcome beside true and false.
    try {
        const ZOVBuffer octets = convertBitString(signature);
        return pss ? verifyData_RSASSAPSS(key, algorithm.parameters, data, octets.get(), factory)
                   : scheme->verify(key, data, octets.get(), factory);
    } catch (...) {
        ZOV_TRACE_MESSAGE(ZOVTrace::KRY,
                          (pss ? "verifyData_RSASSAPSS factory exception" : "verifyData factory exception"));
        throw;
    }
}

bool ZOVKRYUtility::verifyData(const ZOVASNSubjectPublicKeyInfo& key, const ZOVASNAlgorithmID& algorithm,
                               const ZOVASNCBuffer& data, const ZOVASNBitString& signature, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "verifyData(spki)");
    return verifyData(ZOVKRYKey(key), algorithm, data, signature, factory);
}

void ZOVKRYUtility::selectDefaultSigAlg(const ZOVKRYKey& key, ZOVASNAlgorithmID& algorithm) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "selectDefaultSigAlg");
    // Sets the identifier alone; parameters left in algorithm from an earlier use stay there.
    algorithm.algorithm.set_value(defaultSignatureOf(key));
}

// The factory is a reference, so the pointer passed on is never null and the hybrid classes do not
// fall back to the default one. The hybrid branch writes nothing to out.
ZOVBuffer ZOVKRYUtility::encryptData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm,
                                     const ZOVFastBuffer& data, ZOVBuffer* out, const Factory& factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "encryptData");
    requireType(key, ZOVKRYKey::TYPE_PUBLIC);
    return chooseEncryption(key, algorithm) == Encryption::Rsa ? encryptData_RSAPKCS(key, data.get(), out, &factory)
                                                               : encryptData_DH(key, data, out, &factory);
}

// extra has an effect in the RSA branch at most, since decryptData_DH ignores it.
ZOVBuffer ZOVKRYUtility::decryptData(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm,
                                     const ZOVFastBuffer& data, const ZOVASNCBuffer* extra, const Factory& factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "decryptData");
    requireType(key, ZOVKRYKey::TYPE_PRIVATE);
    return chooseEncryption(key, algorithm) == Encryption::Rsa ? decryptData_RSAPKCS(key, data.get(), extra, &factory)
                                                               : decryptData_DH(key, data, extra, &factory);
}
