// Secret keys, random or derived from a password or from other keying material, and the forms of a password.
#include "zovkryutility_oneshot.h"

#include <zov/runtime/zovdiagnostics.h>

#include <cstring>
#include <utility>

namespace {

// Makes secret keys by asking a provider's factory for a generator, and turns passwords into the
// byte forms that derivations take. A key function opens a OneShot frame to choose the factory,
// has own refuse a null generator, and draws the key, and the IV if wanted, from that one
// generator. HKDF follows the same path untraced and returns buffers instead of keys. The password
// functions need no factory: both versions of getVirtualPassword end in bmpFormOf, and the one for
// a C string gets its bytes from getPasswordAsBuffer.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

// What generate passes to generateIV when its caller names no length.
constexpr unsigned long kCiphersOwnIvLength = 0;
constexpr unsigned long kAesIvLength = 16;
// Only tracing is switched off; a refusal still throws, and without a name as its message.
constexpr zov::OneShotStyle kUntraced{.traced = false};

// IV and key come from the same generator, so with a password both belong to the same salt and
// count. A null `ivOut` skips the IV. The generator may be a temporary, as it lives until the
// caller's full expression ends.
ZOVKRYKey generate(const std::unique_ptr<ZOVKRYSecretKeyGenAlgorithm>& generator, ZOVBuffer* ivOut,
                   unsigned long ivLength = kCiphersOwnIvLength) {
    if (ivOut) *ivOut = generator->generateIV(ivLength);
    return generator->generateKey();
}

// RFC 7292, B.1. Stored keys depend on each byte being taken as a character of its own.
ZOVBuffer bmpFormOf(zov::Bytes password) {
    ZOVASNBuffer wide(ASN_SECURE);
    // Two bytes for each input byte and two for the terminator: "ab" takes 6, and an empty
    // password still gives 00 00.
    const size_t length = 2 * password.size() + 2;
    unsigned char* const out = wide.appendUninitialized(length);
    // Supplies the high bytes and the terminator, since the loop writes only the odd positions of
    // memory that starts out uninitialized.
    std::memset(out, 0, length);
    // No decoding takes place. An é in UTF-8, C3 A9, becomes 00 C3 00 A9 and not 00 E9, and
    // changing that would derive different keys.
    for (size_t i = 0; i < password.size(); ++i) out[2 * i + 1] = password[i];
    return ZOVBuffer(std::move(wide));
}

}  // namespace

// Expands to a whole member function, so __func__ is the name of that function. It has static
// storage, which OneShot relies on because it keeps the pointer.
#define ZOV_DEFINE_RANDOM_KEY(A)                                                         \
    ZOVKRYKey ZOVKRYUtility::generateKey_##A(ZOVBuffer* ivOut, const Factory* factory) { \
        const zov::OneShot frame(__func__, factory);                                     \
        return generate(frame.own(frame->make_##A##_SecretKeyGenAlgorithm()), ivOut);    \
    }
// Defines generateKey_DES, which asks the factory for make_DES_SecretKeyGenAlgorithm.
ZOV_DEFINE_RANDOM_KEY(DES)
ZOV_DEFINE_RANDOM_KEY(DES2KEY)
ZOV_DEFINE_RANDOM_KEY(DES3KEY)

ZOVKRYKey ZOVKRYUtility::generateKey_RC2(unsigned long bits, ZOVBuffer* ivOut, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    return generate(frame.own(frame->make_RC2_SecretKeyGenAlgorithm(bits)), ivOut);
}

// RC4 is a stream cipher without an IV, so there is no `ivOut` and generate is not needed.
ZOVKRYKey ZOVKRYUtility::generateKey_RC4(unsigned long bits, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_RC4_SecretKeyGenAlgorithm(bits))->generateKey();
}

ZOVKRYKey ZOVKRYUtility::generateKey_AES(unsigned long bits, ZOVBuffer* ivOut, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    // The IV is 16 bytes for any key size, because the AES block does not grow with the key.
    return generate(frame.own(frame->make_AES_SecretKeyGenAlgorithm(bits)), ivOut, kAesIvLength);
}

// The password reaches the maker as given. A caller who needs the BMP form has to apply
// getVirtualPassword first, as nothing here widens it.
#define ZOV_DEFINE_PASSWORD_KEY(A)                                                                                 \
    ZOVKRYKey ZOVKRYUtility::generateKey_##A(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,             \
                                             unsigned long iterations, ZOVBuffer* ivOut, const Factory* factory) { \
        const zov::OneShot frame(__func__, factory);                                                               \
        return generate(frame.own(frame->make_##A##_SecretKeyGenAlgorithm(password, salt, iterations)), ivOut);    \
    }
ZOV_DEFINE_PASSWORD_KEY(PBEDESWithMD2)
ZOV_DEFINE_PASSWORD_KEY(PBEDESWithMD5)
ZOV_DEFINE_PASSWORD_KEY(PBEDESWithSHA1)
ZOV_DEFINE_PASSWORD_KEY(PFXDES3KEYWithSHA1)

ZOVKRYKey ZOVKRYUtility::generateKey_PFXRC2WithSHA1(unsigned long bits, const ZOVASNCBuffer& password,
                                                    const ZOVASNCBuffer& salt, unsigned long iterations,
                                                    ZOVBuffer* ivOut, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    return generate(frame.own(frame->make_PFXRC2WithSHA1_SecretKeyGenAlgorithm(bits, password, salt, iterations)),
                    ivOut);
}

ZOVKRYKey ZOVKRYUtility::generateKey_PFXRC4WithSHA1(unsigned long bits, const ZOVASNCBuffer& password,
                                                    const ZOVASNCBuffer& salt, unsigned long iterations,
                                                    const Factory* factory) {
    // The bit count picks the key size, as in generateKey_RC4, and again there is no IV to return.
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_PFXRC4WithSHA1_SecretKeyGenAlgorithm(bits, password, salt, iterations))->generateKey();
}

// `parameters` is an encoded structure that holds salt, count and PRF. The longer overload, which
// builds that structure, and the PBES2 reader both end here. Whatever `ivOut` held before is
// replaced by the generator's IV.
ZOVKRYKey ZOVKRYUtility::generateKey_PBKDF2(const ZOVASNCBuffer& password, const ZOVASNCBuffer& parameters,
                                            ZOVBuffer* ivOut, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    return generate(frame.own(frame->make_PBKDF2_SecretKeyGenAlgorithm(password, parameters)), ivOut);
}

// The cipher's identifier goes to the maker along with password and salt. Only the key is
// returned, so a caller who needs an IV must get it elsewhere.
ZOVKRYKey ZOVKRYUtility::generateKey_OpenSSL(const ZOVASNCBuffer& password, const ZOVASNCBuffer& salt,
                                             const ZOVASNObjectID& cipher, const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_OpenSSL_SecretKeyGenAlgorithm(password, salt, cipher))->generateKey();
}

// Extract turns keying material into the pseudorandom key that Expand then stretches to `length`
// bytes. With a salt, Extract takes it first; both arguments have the same type, so the compiler
// does not notice a swap. Expand gives the maker empty keying material, because its input is the
// pseudorandom key, copied into a secure buffer.
#define ZOV_DEFINE_HKDF(H)                                                                                        \
    ZOVBuffer ZOVKRYUtility::HKDF_Extract_HMAC##H(const ZOVASNCBuffer& keyingMaterial, const Factory* factory) {  \
        const zov::OneShot frame(__func__, factory, kUntraced);                                                   \
        return frame.own(frame->make_HKDF_##H##Algorithm(keyingMaterial))->extract();                             \
    }                                                                                                             \
    ZOVBuffer ZOVKRYUtility::HKDF_Extract_HMAC##H(const ZOVASNCBuffer& salt, const ZOVASNCBuffer& keyingMaterial, \
                                                  const Factory* factory) {                                       \
        const zov::OneShot frame(__func__, factory, kUntraced);                                                   \
        return frame.own(frame->make_HKDF_##H##Algorithm(keyingMaterial))->extract(salt);                         \
    }                                                                                                             \
    ZOVBuffer ZOVKRYUtility::HKDF_Expand_HMAC##H(const ZOVASNCBuffer& pseudorandomKey, const ZOVASNCBuffer& info, \
                                                 int length, const Factory* factory) {                            \
        const zov::OneShot frame(__func__, factory, kUntraced);                                                   \
        const auto hkdf = frame.own(frame->make_HKDF_##H##Algorithm(ZOVASNCBuffer()));                            \
        return hkdf->expand(ZOVBuffer(pseudorandomKey.bytes(), ASN_SECURE), info, length);                        \
    }
// Defines both forms of HKDF_Extract_HMACSHA256 and HKDF_Expand_HMACSHA256, all three on
// make_HKDF_SHA256Algorithm.
ZOV_DEFINE_HKDF(SHA256)
ZOV_DEFINE_HKDF(SHA384)

ZOVBuffer ZOVKRYUtility::getPasswordAsBuffer(const char* password, unsigned int length) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPasswordAsBuffer");
    // Null counts as an empty password, and has to be caught before strlen.
    if (!password) return ZOVBuffer(zov::Bytes(), ASN_SECURE);
    // A length of 0 means up to the terminator: "abc" with 0 gives 3 bytes, with 2 it gives "ab".
    // A password without a terminator therefore needs its length passed.
    return ZOVBuffer(zov::asBytes({password, length > 0 ? length : std::strlen(password)}), ASN_SECURE);
}

// Null and "" both give just the terminator, 00 00. The password ends at its first zero byte.
ZOVBuffer ZOVKRYUtility::getVirtualPassword(const char* password) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getVirtualPassword");
    return bmpFormOf(getPasswordAsBuffer(password, 0).bytes());
}

// Widens the whole buffer, zero bytes included, so a terminator already in it would be widened as
// well.
ZOVBuffer ZOVKRYUtility::getVirtualPassword(const ZOVBuffer& password) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getVirtualPassword");
    return bmpFormOf(password.bytes());
}
