// The self test of a factory.
#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <memory>

namespace {

// Tells whether a factory computes correctly, by running SHA-256 and AES-256-CBC through it and
// comparing the results. The digest is checked against the built-in factory over a message made
// from random bytes, the ciphertext against a constant, and selftestKRY turns each kind of failure
// into false.
constexpr char kSource[] = "zovkryutility";

// kExpectedCiphertext depends on this text, so the two can only be changed together.
constexpr char kKeyText[] = "ZovSelfTestKey256";
// With H as HMAC-SHA256 under the key text: AES-256-CBC of H(H(text)), under the key H(text) and a vector of zeros.
constexpr unsigned char kExpectedCiphertext[] = {
    0x6E, 0x62, 0x75, 0x01, 0xB5, 0x03, 0x00, 0x7D, 0x48, 0x36, 0x1F, 0xA1, 0xEC, 0x33, 0xC8, 0x85,
    0xE0, 0x44, 0xAA, 0xF2, 0x0C, 0x35, 0xEE, 0x77, 0x8A, 0xC4, 0xC1, 0x42, 0x33, 0x0F, 0x55, 0x5E,
};

bool computesCorrectly(const ZOVKRYAlgorithmFactory* factory) {
    const ZOVDuvidedaKRYKRYAlgorithmFactory builtIn;
    const ZOVBuffer random = ZOVKRYUtility::generateRandomData(64, nullptr, factory);
    const ZOVASNCBuffer keyText(zov::asBytes(kKeyText));
    const std::unique_ptr<ZOVKRYDigestAlgorithm> hmac(builtIn.make_SHA256_KeyedDigestAlgorithm(keyText));
    const std::unique_ptr<ZOVKRYDigestAlgorithm> sha256(builtIn.make_SHA256_DigestAlgorithm());

    const ZOVBuffer message = hmac->digestData(random.get());
    const ZOVBuffer digest = sha256->digestData(message.get());
    if (digest.compare(ZOVKRYUtility::digestData_SHA256(message.get(), factory)) != 0) return false;

    const ZOVBuffer keyBytes = hmac->digestData(keyText);
    const ZOVBuffer plaintext = hmac->digestData(keyBytes.get());
    const ZOVKRYKey key(ZOVKRYKey::TYPE_SECRET, ZOVKRYKey::ALGORITHM_AES, ZOVKRYKey::FORMAT_CLEAR_BUFFER,
                        keyBytes.get());
    // The plaintext is one HMAC-SHA256 value of 32 bytes, two whole AES blocks, and the expected
    // ciphertext has 32 bytes as well, so an added padding block would fail the comparison.
    const ZOVBuffer ciphertext =
        ZOVKRYUtility::encryptData_AESCBC(key, ZOVASNCBuffer(), false, plaintext.get(), nullptr, factory);
    return ciphertext.compare(ZOVASNCBuffer(kExpectedCiphertext, sizeof kExpectedCiphertext)) == 0;
}

}  // namespace

bool ZOVKRYUtility::selftestKRY(const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYUtility::selftestKRY");
    // A factory that throws has failed the test just like one that gives a wrong value, so its
    // exception ends here as false.
    try {
        if (!computesCorrectly(factory)) return false;
    } catch (...) {
        return false;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "ZOVKRYUtility::selftestKRY success");
    return true;
}
