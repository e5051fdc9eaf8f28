// One signature, each time from the key's DER. Ours decodes the key and signs or verifies through its provider, which
// builds each curve once per process.
//
// OpenSSL takes its fastest public road from DER, measured against d2i_PUBKEY, d2i_AutoPrivateKey and an
// OSSL_DECODER_CTX made once: for RSA the key-type decoders (d2i_RSA_PUBKEY, and the PKCS #8 wrapper around
// d2i_RSAPrivateKey) with RSA_sign and RSA_verify over a SHA-256 digest. For P-256 it too builds the curve (EC_GROUP)
// once, and each key takes a copy of it (EC_KEY_set_group), which costs about a tenth of building it: the PKCS #8
// wrapper around d2i_ECPrivateKey onto such a key, and the SubjectPublicKeyInfo read part by part with its point put
// onto one by o2i_ECPublicKey, which checks that the point is on the curve; then ECDSA_sign and ECDSA_verify. Measured
// beside that road, d2i_EC_PUBKEY builds the curve at every call and takes about six times as long, and
// d2i_X509_PUBKEY with X509_PUBKEY_get0_param decodes the whole key through the provider first, about forty times.
// The floor is those same calls with the key decoded beforehand: the arithmetic and the digest, which no side avoids.
//
// A provider keeps imported public keys and verdicts for all threads that use it, so each of our verifications has a
// new provider, whose caches start empty. On eight threads each thread verifies with a key pair of its own too.
// Signing keeps nothing.

#define OPENSSL_SUPPRESS_DEPRECATED  // The key-type decoders and the low-level calls are deprecated, and fastest.

#include "fixtures.h"
#include "support/genpkey.h"

#include <zov/crypto/zovkryutility.h>

#include <benchmark/benchmark.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <mutex>
#include <optional>

namespace {

using Factory = ZOVKRYAlgorithmFactory;
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

const unsigned char* bytesOf(const std::string& text) { return zov::asBytes(text).data(); }

std::string digestOf(const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_sha256(), nullptr);
    return {reinterpret_cast<const char*>(digest), length};
}

Owned<RSA> rsaPublic(const std::string& der) {
    const unsigned char* cursor = bytesOf(der);
    return {d2i_RSA_PUBKEY(nullptr, &cursor, std::ssize(der)), RSA_free};
}

const EC_GROUP* p256Curve() {
    static const Owned<EC_GROUP> curve(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), EC_GROUP_free);
    return curve.get();
}

// An empty key with a copy of the curve.
Owned<EC_KEY> keyOnP256() {
    Owned<EC_KEY> key(EC_KEY_new(), EC_KEY_free);
    if (key && EC_KEY_set_group(key.get(), p256Curve()) != 1) key.reset();
    return key;
}

// ECParameters as a named curve, and that curve P-256 (RFC 5480, 2.1.1).
bool namesP256(const X509_ALGOR* algorithm) {
    int type = 0;
    const void* curve = nullptr;
    X509_ALGOR_get0(nullptr, &type, &curve, algorithm);
    return type == V_ASN1_OBJECT &&
           OBJ_obj2nid(static_cast<const ASN1_OBJECT*>(curve)) == EC_GROUP_get_curve_name(p256Curve());
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }   (RFC 5280, 4.1)
Owned<EC_KEY> ecPublic(const std::string& der) {
    const unsigned char* cursor = bytesOf(der);
    long length = 0;
    int tag = 0, tagClass = 0;
    if (ASN1_get_object(&cursor, &length, &tag, &tagClass, std::ssize(der)) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL) {
        return {nullptr, EC_KEY_free};
    }
    const unsigned char* const end = cursor + length;
    const Owned<X509_ALGOR> algorithm(d2i_X509_ALGOR(nullptr, &cursor, end - cursor), X509_ALGOR_free);
    const Owned<ASN1_BIT_STRING> point(d2i_ASN1_BIT_STRING(nullptr, &cursor, end - cursor), ASN1_BIT_STRING_free);
    if (!algorithm || !point || cursor != end || end != bytesOf(der) + der.size()) return {nullptr, EC_KEY_free};
    const ASN1_OBJECT* type = nullptr;
    X509_ALGOR_get0(&type, nullptr, nullptr, algorithm.get());
    if (OBJ_obj2nid(type) != NID_X9_62_id_ecPublicKey || !namesP256(algorithm.get())) return {nullptr, EC_KEY_free};
    Owned<EC_KEY> key = keyOnP256();
    EC_KEY* onto = key.get();
    const unsigned char* octets = ASN1_STRING_get0_data(point.get());
    if (onto == nullptr || o2i_ECPublicKey(&onto, &octets, ASN1_STRING_length(point.get())) == nullptr) key.reset();
    return key;
}

// PKCS #8 around the key of its type; for EC the curve is named by the wrapper's parameters (RFC 5915, 3).
template <class Key>
Owned<Key> privateKey(const std::string& der) {
    const unsigned char* cursor = bytesOf(der);
    const Owned<PKCS8_PRIV_KEY_INFO> info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, std::ssize(der)),
                                          PKCS8_PRIV_KEY_INFO_free);
    const unsigned char* inner = nullptr;
    int length = 0;
    const X509_ALGOR* algorithm = nullptr;
    if (!info || PKCS8_pkey_get0(nullptr, &inner, &length, &algorithm, info.get()) != 1) return {nullptr, nullptr};
    if constexpr (std::is_same_v<Key, RSA>) {
        return {d2i_RSAPrivateKey(nullptr, &inner, length), RSA_free};
    } else {
        if (!namesP256(algorithm)) return {nullptr, nullptr};
        // Onto a key that has the curve already; d2i_ECPrivateKey leaves it to the caller when it fails.
        Owned<EC_KEY> key = keyOnP256();
        EC_KEY* onto = key.get();
        if (onto == nullptr || d2i_ECPrivateKey(&onto, &inner, length) == nullptr) key.reset();
        return key;
    }
}

struct Rsa2048 {
    using Key = RSA;
    static const bench::SignedMessage& fixture(int thread) { return bench::rsa2048OfThread(thread); }
    static constexpr auto kPublic = rsaPublic;
    static constexpr auto kSignature = &Factory::make_SHA256WithRSA_SignatureAlgorithm;
    static constexpr auto kVerification = &Factory::make_SHA256WithRSA_VerificationAlgorithm;

    static bool verify(const std::string& digest, const std::string& signature, RSA* key) {
        return RSA_verify(NID_sha256, bytesOf(digest), digest.size(), bytesOf(signature), signature.size(), key) == 1;
    }
    static bool sign(const std::string& digest, RSA* key) {
        unsigned char signature[512];
        unsigned int length = 0;
        return key && RSA_sign(NID_sha256, bytesOf(digest), digest.size(), signature, &length, key) == 1;
    }
};

struct P256 {
    using Key = EC_KEY;
    // Signing keeps nothing from one call to the next, so every thread may share the key.
    static const bench::SignedMessage& fixture(int) { return bench::p256(); }
    static constexpr auto kPublic = ecPublic;
    static constexpr auto kSignature = &Factory::make_ECDSAWithSHA256_SignatureAlgorithm;
    static constexpr auto kVerification = &Factory::make_ECDSAWithSHA256_VerificationAlgorithm;

    static bool verify(const std::string& digest, const std::string& signature, EC_KEY* key) {
        return ECDSA_verify(0, bytesOf(digest), static_cast<int>(digest.size()), bytesOf(signature),
                            static_cast<int>(signature.size()), key) == 1;
    }
    static bool sign(const std::string& digest, EC_KEY* key) {
        unsigned char signature[80];
        unsigned int length = 0;
        return key && ECDSA_sign(0, bytesOf(digest), static_cast<int>(digest.size()), signature, &length, key) == 1;
    }
};

template <class Scheme>
class Work {
public:
    explicit Work(const bench::SignedMessage& fixture) : fixture_(fixture) {}

    // A provider keeps imported keys and verdicts; a new one imports the key and checks the signature.
    bool verifyZov() const {
        const std::unique_ptr<Factory> fresh(provider().duplicate());
        const std::unique_ptr<ZOVKRYVerificationAlgorithm> made((fresh.get()->*Scheme::kVerification)(publicKey_));
        return made->verifyData(ZOVASNCBuffer(zov::asBytes(bench::message())),
                                ZOVASNCBuffer(zov::asBytes(fixture_.signature)));
    }
    bool verifyOpenSsl() const {
        const auto key = Scheme::kPublic(fixture_.publicDer);
        return key && Scheme::verify(digestOf(bench::message()), fixture_.signature, key.get());
    }
    bool verifyFloor() const {
        return Scheme::verify(digestOf(bench::message()), fixture_.signature, loadedPublic_.get());
    }

    bool signZov() const {
        const std::unique_ptr<ZOVKRYSignatureAlgorithm> made((provider().*Scheme::kSignature)(privateKey_));
        return !made->signData(ZOVASNCBuffer(zov::asBytes(bench::message()))).empty();
    }
    bool signOpenSsl() const {
        return Scheme::sign(digestOf(bench::message()), privateKey<typename Scheme::Key>(fixture_.privateDer).get());
    }
    bool signFloor() const { return Scheme::sign(digestOf(bench::message()), loadedPrivate_.get()); }

    // A thread's own, over its thread's fixture, made when that thread first asks: another key costs a key generation.
    static const Work& instance(int thread) {
        static std::array<std::once_flag, bench::kThreads> made;
        static std::array<std::optional<Work>, bench::kThreads> works;
        const auto index = static_cast<size_t>(thread);
        std::call_once(made.at(index), [&] { works.at(index).emplace(Scheme::fixture(thread)); });
        return *works.at(index);
    }

private:
    static const Factory& provider() { return *ZOVKRYUtility::getDefaultAlgorithmFactory(); }

    const bench::SignedMessage& fixture_;
    ZOVKRYKey publicKey_ = zovtest::publicKeyFromDer(fixture_.publicDer);
    ZOVKRYKey privateKey_ = zovtest::privateKeyFromDer(fixture_.privateDer);
    Owned<typename Scheme::Key> loadedPublic_ = Scheme::kPublic(fixture_.publicDer);
    Owned<typename Scheme::Key> loadedPrivate_ = privateKey<typename Scheme::Key>(fixture_.privateDer);
};

template <class Scheme, bool (Work<Scheme>::*Step)() const>
void repeat(benchmark::State& state) {
    const Work<Scheme>& work = Work<Scheme>::instance(state.thread_index());
    for ([[maybe_unused]] auto iteration : state) {
        if (!(work.*Step)()) return state.SkipWithError("wrong result");
    }
}

#define CASE(name, Scheme, step) BENCHMARK(repeat<Scheme, &Work<Scheme>::step>)->Name(name)

CASE("VerifyRsa2048/zov", Rsa2048, verifyZov);
CASE("VerifyRsa2048/zov-8-threads", Rsa2048, verifyZov)->Threads(bench::kThreads)->UseRealTime();
CASE("VerifyRsa2048/openssl", Rsa2048, verifyOpenSsl);
CASE("VerifyRsa2048/floor", Rsa2048, verifyFloor);
CASE("VerifyP256/zov", P256, verifyZov);
CASE("VerifyP256/openssl", P256, verifyOpenSsl);
CASE("VerifyP256/floor", P256, verifyFloor);
CASE("SignRsa2048/zov", Rsa2048, signZov);
CASE("SignRsa2048/openssl", Rsa2048, signOpenSsl);
CASE("SignRsa2048/floor", Rsa2048, signFloor);
CASE("SignP256/zov", P256, signZov);
CASE("SignP256/zov-8-threads", P256, signZov)->Threads(bench::kThreads)->UseRealTime();
CASE("SignP256/openssl", P256, signOpenSsl);
CASE("SignP256/floor", P256, signFloor);

}  // namespace
