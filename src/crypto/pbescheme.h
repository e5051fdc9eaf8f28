// The password-based encryption schemes that private keys and the contents of PKCS #12 files share.
#pragma once

#include <zov/crypto/zovkryutility.h>

#include <algorithm>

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

// Two-key triple DES (RFC 7292, C) encrypts with its first key again in place of a third. Its 16 bytes are the first
// of the 24 that three keys derive, since a derivation of fewer bytes is the start of a longer one (B.2), and its
// vector is the same.
inline ZOVKRYKey deriveTwoKeyTripleDes(const View& password, const View& salt, unsigned long count, ZOVBuffer* iv,
                                       const Factory* factory) {
    constexpr std::size_t kLength = 16;
    const ZOVKRYKey threeKeys = Kry::generateKey_PFXDES3KEYWithSHA1(password, salt, count, iv, factory);
    const zov::Bytes bytes = threeKeys.getKeyBlob().bytes();
    // A key of another length, which no provider of ours derives, is left to the cipher to refuse.
    return {ZOVKRYKey::TYPE_SECRET, ZOVKRYKey::ALGORITHM_DES2KEY, threeKeys.getFormat(),
            ZOVASNCBuffer(bytes.first(std::min(bytes.size(), kLength)))};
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
constexpr Cipher kTwoKeyTripleDes = {Kry::encryptData_DES2KEYEDECBCIV8, Kry::decryptData_DES2KEYEDECBCIV8};
constexpr Cipher kTripleDes = {Kry::encryptData_DES3KEYEDECBCIV8, Kry::decryptData_DES3KEYEDECBCIV8};
constexpr Cipher kRc2 = {Kry::encryptData_RC2CBCIV8, Kry::decryptData_RC2CBCIV8};
constexpr Cipher kRc4 = {encryptRc4, decryptRc4};
constexpr Cipher kAes = {Kry::encryptData_AESCBC, Kry::decryptData_AESCBC};

enum class Use {
    ReadAndWrite,
    // Keys are never encrypted with it. A PKCS #12 file that has contents under it has them so again when it is
    // written.
    Read,
};

struct Scheme {
    ZOVASNOID::Type type;
    zov::Arcs identifier;  // For reading: the registry answers the arcs of 128-bit RC4 with another type.
    PasswordForm form;
    ZOVKRYKey (*derive)(const View& password, const View& salt, unsigned long count, ZOVBuffer* iv, const Factory*);
    Cipher cipher;
    Use use;
};

#define ZOV_SCHEME(name, form, derive, cipher, use) \
    { ZOVASNOID::name, ZOVASNOID::VALUE_##name, PasswordForm::form, derive, cipher, Use::use }
constexpr Scheme kSchemes[] = {
    ZOV_SCHEME(PBEWithMD2AndDESCBC, Raw, Kry::generateKey_PBEDESWithMD2, kDes, ReadAndWrite),
    ZOV_SCHEME(PBEWithMD5AndDESCBC, Raw, Kry::generateKey_PBEDESWithMD5, kDes, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1AndDESCBC, Raw, Kry::generateKey_PBEDESWithSHA1, kDes, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1And40BitRC2, Raw, deriveRc2<40>, kRc2, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1And128BitRC2, Raw, deriveRc2<128>, kRc2, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1And40BitRC4, Raw, deriveRc4<40>, kRc4, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1And128BitRC4, Raw, deriveRc4<128>, kRc4, ReadAndWrite),
    ZOV_SCHEME(PBEWithSHA1And3DESCBC_DEPRECATED, Raw, Kry::generateKey_PFXDES3KEYWithSHA1, kTripleDes, ReadAndWrite),
    // The six of RFC 7292, appendix C.
    ZOV_SCHEME(PKCS12pbeWithSHA1And128BitRC4, Bmp, deriveRc4<128>, kRc4, ReadAndWrite),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd40BitRC4, Bmp, deriveRc4<40>, kRc4, Read),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd3KeyTripleDESCBC, Bmp, Kry::generateKey_PFXDES3KEYWithSHA1, kTripleDes, ReadAndWrite),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd2KeyTripleDESCBC, Bmp, deriveTwoKeyTripleDes, kTwoKeyTripleDes, Read),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd128BitRC2CBC, Bmp, deriveRc2<128>, kRc2, Read),
    ZOV_SCHEME(PKCS12pbeWithSHAAnd40BitRC2CBC, Bmp, deriveRc2<40>, kRc2, ReadAndWrite),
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
