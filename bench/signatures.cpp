// One signature, each time from the key's DER. The floor is OpenSSL with the key loaded beforehand.

#include "support/genpkey.h"

#include <zov/crypto/zovkryutility.h>

#include <benchmark/benchmark.h>
#include <openssl/x509.h>

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using OpenSslKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using OpenSslDigest = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// About as long as the signed part of a certificate.
const std::string kMessage(600, 'm');
const zov::Bytes kMessageBytes = zov::asBytes(kMessage);

OpenSslKey loadPublic(const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return {d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())), EVP_PKEY_free};
}

OpenSslKey loadPrivate(const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return {d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(der.size())), EVP_PKEY_free};
}

std::string signWithOpenSsl(const OpenSslKey& key) {
    const OpenSslDigest state(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[256];
    size_t length = sizeof signature;
    const bool done = EVP_DigestSignInit(state.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                      EVP_DigestSign(state.get(), signature, &length, kMessageBytes.data(), kMessageBytes.size()) == 1;
    return done ? std::string(zov::asText({signature, length})) : "";
}

bool verifyWithOpenSsl(const OpenSslKey& key, const std::string& signature) {
    const OpenSslDigest state(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(state.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(state.get(), zov::asBytes(signature).data(), signature.size(), kMessageBytes.data(),
                            kMessageBytes.size()) == 1;
}

struct Rsa2048 {
    static constexpr const char* kOptions = "RSA -pkeyopt rsa_keygen_bits:2048";
    static constexpr auto kSignature = &Factory::make_SHA256WithRSA_SignatureAlgorithm;
    static constexpr auto kVerification = &Factory::make_SHA256WithRSA_VerificationAlgorithm;
};

struct P256 {
    static constexpr const char* kOptions = "EC -pkeyopt group:P-256";
    static constexpr auto kSignature = &Factory::make_ECDSAWithSHA256_SignatureAlgorithm;
    static constexpr auto kVerification = &Factory::make_ECDSAWithSHA256_VerificationAlgorithm;
};

template <class Scheme>
class Work {
public:
    bool verifyZov() const {
        const std::unique_ptr<ZOVKRYVerificationAlgorithm> made((provider().*Scheme::kVerification)(pair_.publicKey));
        return made->verifyData(ZOVASNCBuffer(kMessageBytes), ZOVASNCBuffer(zov::asBytes(signature_)));
    }
    bool verifyOpenSsl() const { return verifyWithOpenSsl(loadPublic(pair_.publicDer), signature_); }
    bool verifyFloor() const { return verifyWithOpenSsl(loadedPublic_, signature_); }

    bool signZov() const {
        const std::unique_ptr<ZOVKRYSignatureAlgorithm> made((provider().*Scheme::kSignature)(pair_.privateKey));
        return !made->signData(ZOVASNCBuffer(kMessageBytes)).empty();
    }
    bool signOpenSsl() const { return !signWithOpenSsl(loadPrivate(pair_.privateDer)).empty(); }
    bool signFloor() const { return !signWithOpenSsl(loadedPrivate_).empty(); }

    static const Work& instance() {
        static const Work work;
        return work;
    }

private:
    static const Factory& provider() { return *ZOVKRYUtility::getDefaultAlgorithmFactory(); }

    zovtest::GenpkeyPair pair_{Scheme::kOptions};
    OpenSslKey loadedPublic_ = loadPublic(pair_.publicDer);
    OpenSslKey loadedPrivate_ = loadPrivate(pair_.privateDer);
    std::string signature_ = signWithOpenSsl(loadedPrivate_);
};

template <class Scheme, bool (Work<Scheme>::*Step)() const>
void repeat(benchmark::State& state) {
    const Work<Scheme>& work = Work<Scheme>::instance();
    for ([[maybe_unused]] auto iteration : state) {
        if (!(work.*Step)()) return state.SkipWithError("wrong result");
    }
}

#define CASE(name, Scheme, step) BENCHMARK(repeat<Scheme, &Work<Scheme>::step>)->Name(name)

CASE("VerifyRsa2048/zov", Rsa2048, verifyZov);
CASE("VerifyRsa2048/zov-8-threads", Rsa2048, verifyZov)->Threads(8)->UseRealTime();
CASE("VerifyRsa2048/openssl", Rsa2048, verifyOpenSsl);
CASE("VerifyRsa2048/floor", Rsa2048, verifyFloor);
CASE("VerifyP256/zov", P256, verifyZov);
CASE("VerifyP256/openssl", P256, verifyOpenSsl);
CASE("VerifyP256/floor", P256, verifyFloor);
CASE("SignRsa2048/zov", Rsa2048, signZov);
CASE("SignRsa2048/openssl", Rsa2048, signOpenSsl);
CASE("SignRsa2048/floor", Rsa2048, signFloor);
CASE("SignP256/zov", P256, signZov);
CASE("SignP256/zov-8-threads", P256, signZov)->Threads(8)->UseRealTime();
CASE("SignP256/openssl", P256, signOpenSsl);
CASE("SignP256/floor", P256, signFloor);

}  // namespace
