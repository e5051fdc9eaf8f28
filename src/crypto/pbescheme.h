// The password-based encryption schemes that private keys and the contents of PKCS #12 files share.
#pragma once

#include <zov/crypto/zovkryutility.h>

namespace zov::pbe {

using Factory = ZOVKRYAlgorithmFactory;
using Kry = ZOVKRYUtility;
using View = ZOVASNCBuffer;

enum class PasswordForm { Raw, Bmp };

// The schemes other than PBES2. The adapters give RC2 and RC4 the shape of the other operations.

template <unsigned long bits>
ZOVKRYKey deriveRc2(const View& password, const View& salt, unsigned long count, ZOVBuffer* iv,
                    const Factory* factory) {
    return Kry::generateKey_PFXRC2WithSHA1(bits, password, salt, count, iv, factory);
}

template <unsigned long bits>
ZOVKRYKey deriveRc4(const View& password, const View& salt, unsigned long count, ZOVBuffer*, const Factory* factory) {
    return Kry::generateKey_PFXRC4WithSHA1(bits, password, salt, count, factory);
}

inline ZOVBuffer encryptRc4(const ZOVKRYKey& key, const View&, bool, const View& data, ZOVBuffer*,
                            const Factory* factory) {
    return Kry::encryptData_RC4(key, data, nullptr, factory);
}

inline ZOVBuffer decryptRc4(const ZOVKRYKey& key, const View&, bool, const View& data, const View*,
                            const Factory* factory) {
    return Kry::decryptData_RC4(key, data, nullptr, factory);
}

struct Cipher {
    decltype(&encryptRc4) encrypt;
    decltype(&decryptRc4) decrypt;
};

constexpr Cipher kDes = {Kry::encryptData_DESCBCIV8, Kry::decryptData_DESCBCIV8};
constexpr Cipher kTripleDes = {Kry::encryptData_DES3KEYEDECBCIV8, Kry::decryptData_DES3KEYEDECBCIV8};
constexpr Cipher kRc2 = {Kry::encryptData_RC2CBCIV8, Kry::decryptData_RC2CBCIV8};
constexpr Cipher kRc4 = {encryptRc4, decryptRc4};
constexpr Cipher kAes = {Kry::encryptData_AESCBC, Kry::decryptData_AESCBC};

struct Scheme {
    ZOVASNOID::Type type;
    zov::Arcs identifier;  // For reading: the registry answers the arcs of 128-bit RC4 with another type.
    PasswordForm form;
    ZOVKRYKey (*derive)(const View& password, const View& salt, unsigned long count, ZOVBuffer* iv, const Factory*);
    Cipher cipher;
};

#define ZOV_SCHEME(name, form, derive, cipher) \
    { ZOVASNOID::name, ZOVASNOID::VALUE_##name, PasswordForm::form, derive, cipher }
constexpr Scheme kSchemes[] = {
    ZOV_SCHEME(PBEWithMD2AndDESCBC, Raw, Kry::generateKey_PBEDESWithMD2, kDes),
    ZOV_SCHEME(PBEWithMD5AndDESCBC, Raw, Kry::generateKey_PBEDESWithMD5, kDes),
    ZOV_SCHEME(PBEWithSHA1AndDESCBC, Raw, Kry::generateKey_PBEDESWithSHA1, kDes),
    ZOV_SCHEME(PBEWithSHA1And40BitRC2, Raw, deriveRc2<40>, kRc2),
    ZOV_SCHEME(PBEWithSHA1And128BitRC2, Raw, deriveRc2<128>, kRc2),
    ZOV_SCHEME(PBEWithSHA1And40BitRC4, Raw, deriveRc4<40>, kRc4),
    ZOV_SCHEME(PBEWithSHA1And128BitRC4, Raw, deriveRc4<128>, kRc4),
    ZOV_SCHEME(PBEWithSHA1And3DESCBC_DEPRECATED, Raw, Kry::generateKey_PFXDES3KEYWithSHA1, kTripleDes),
    ZOV_SCHEME(PKCS12pbeWithSHA1And128BitRC4, Bmp, deriveRc4<128>, kRc4),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd3KeyTripleDESCBC, Bmp, Kry::generateKey_PFXDES3KEYWithSHA1, kTripleDes),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd40BitRC2CBC, Bmp, deriveRc2<40>, kRc2),
};
#undef ZOV_SCHEME

/// A derived key with its vector. Padding is always on.
struct Derived {
    ZOVBuffer encrypt(const Cipher& cipher, const ZOVBuffer& plaintext, const Factory* factory) const {
        return cipher.encrypt(key, iv.get(), true, plaintext.get(), nullptr, factory);
    }
    ZOVBuffer decrypt(const Cipher& cipher, const View& ciphertext, const Factory* factory) const {
        ZOVBuffer plaintext = cipher.decrypt(key, iv.get(), true, ciphertext, nullptr, factory);
        plaintext.setSensitiveData();
        return plaintext;
    }

    ZOVKRYKey key;
    ZOVBuffer iv;
};

inline Derived derive(const Scheme& scheme, const ZOVBuffer& password, const View& salt, long count,
                      const Factory* factory) {
    Derived derived;
    derived.key = scheme.derive(password.get(), salt, static_cast<unsigned long>(count), &derived.iv, factory);
    return derived;
}

}  // namespace zov::pbe
