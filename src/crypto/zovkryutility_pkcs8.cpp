// Private keys under a password: PBES1 and PBES2 (RFC 8018) and the schemes of PKCS#12 (RFC 7292, C).
#include "iterationcount.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovutility.h>

#include <optional>
#include <utility>

namespace {

constexpr char kSource[] = "src/zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;
using Kry = ZOVKRYUtility;
using View = ZOVASNCBuffer;

constexpr unsigned long kSaltLength = 8;
constexpr long kWrittenIterations = 5;
constexpr long kPbes2KeyLength = 32;
constexpr unsigned long kPbes2IvLength = 16;

enum class PasswordForm { Raw, Bmp };

ZOVBuffer inForm(PasswordForm form, const View& password) {
    ZOVBuffer bytes =
        password.data_len > 0 ? ZOVBuffer(password.bytes()) : ZOVUtility::hexStringToBinary(ZOV_EMPTY_PASSWORD);
    bytes.setSensitiveData();
    if (form == PasswordForm::Bmp) bytes = Kry::getVirtualPassword(bytes);
    return bytes;
}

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

ZOVBuffer encryptRc4(const ZOVKRYKey& key, const View&, bool, const View& data, ZOVBuffer*, const Factory* factory) {
    return Kry::encryptData_RC4(key, data, nullptr, factory);
}

ZOVBuffer decryptRc4(const ZOVKRYKey& key, const View&, bool, const View& data, const View*, const Factory* factory) {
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

Derived derive(const Scheme& scheme, const ZOVBuffer& password, const View& salt, long count, const Factory* factory) {
    Derived derived;
    derived.key = scheme.derive(password.get(), salt, static_cast<unsigned long>(count), &derived.iv, factory);
    return derived;
}

// Writing

[[noreturn]] void refuseToWrite(ZOVASNOID::Type type) {
    const char* const name = ZOVASNOID::oid2String(type);
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM, ZOVString("alg=") + (name ? name : "?"));
}

const Scheme& schemeToWrite(ZOVASNOID::Type type) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.type == type) return scheme;
    }
    refuseToWrite(type);
}

ZOVBuffer plaintextOf(const ZOVASNPrivateKeyInfo& key) {
    ZOVBuffer der = ZOVASNUtility::getDEREncoding(key);
    der.setSensitiveData();
    return der;
}

void store(zov::Arcs scheme, View parameters, const ZOVBuffer& ciphertext, ZOVASNEncryptedPrivateKeyInfo& encrypted) {
    ZOV_CHECK_ASN(encrypted.encryptionAlgorithm.algorithm.set_value(scheme));
    ZOV_CHECK_ASN(encrypted.encryptionAlgorithm.parameters.read(parameters));
    ZOV_CHECK_ASN(encrypted.encryptedData.set_value(ciphertext.bytes()));
}

void setIdentifier(ZOVASNAlgorithmID& id, ZOVASNOID::Type type) {
    if (!ZOVASNOID::type2oid(id.algorithm, type)) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

// Reading

[[noreturn]] void refuseToRead(const char* text, const ZOVASNObjectID& identifier) {
    zov::traceText(kSource, __LINE__, ZOVTrace::KRY, ZOVTrace::MESSAGE, [&](std::ostream& out) {
        ZOVASNBuffer name;
        if (identifier.display_name(name) != 0) identifier.display(name);
        out << text << zov::asText(name.bytes());
    });
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
}

const Scheme& schemeToRead(const ZOVASNObjectID& identifier) {
    for (const Scheme& scheme : kSchemes) {
        if (identifier.is_equal(scheme.identifier)) return scheme;
    }
    refuseToRead("INVALID_ALGORITHM ", identifier);
}

void checkPrf(const ZOVASNAlgorithmID& field) {
    ZOVASNAlgorithmID prf;
    ZOV_CHECK_ASN(field.get_value(prf));
    switch (ZOVASNOID::oid2Type(prf.algorithm)) {
        case ZOVASNOID::HMACWithSHA1DigestAlgorithm:
        case ZOVASNOID::HMACWithSHA256DigestAlgorithm:
        case ZOVASNOID::HMACWithSHA384DigestAlgorithm: return;
        default: refuseToRead("INVALID_ALGORITHM PBE ", prf.algorithm);
    }
}

const Cipher& pbes2Cipher(const ZOVASNObjectID& identifier) {
    switch (ZOVASNOID::oid2Type(identifier)) {
        case ZOVASNOID::TripleDESCBC: return kTripleDes;
        case ZOVASNOID::AES128CBCPAD:
        case ZOVASNOID::AES192CBCPAD:
        case ZOVASNOID::AES256CBCPAD: return kAes;
        default: refuseToRead("INVALID_ALGORITHM ", identifier);
    }
}

// ZOVASNInteger::get_value stops at 32 bits.
long readLong(const ZOVASNInteger& number) {
    View octets;
    ZOV_CHECK_ASN(number.get_value(octets));
    if (octets.data_len > sizeof(long)) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    unsigned long value = octets.data_len > 0 && octets.data[0] >= 0x80 ? ~0UL : 0;
    for (const unsigned char octet : octets.bytes()) value = value << 8 | octet;
    return static_cast<long>(value);
}

View ciphertextOf(const ZOVASNEncryptedPrivateKeyInfo& encrypted) {
    if (!encrypted.encryptedData.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    return View(encrypted.encryptedData.bytes());
}

// Also nothing for a wrong key whose output happens to end in good padding, as one in 256 does.
std::optional<ZOVBuffer> tryDecrypt(const Derived& derived, const Cipher& cipher, const View& ciphertext,
                                    const Factory* factory) {
    try {
        const ZOVBuffer plaintext = derived.decrypt(cipher, ciphertext, factory);
        View in = plaintext.get();
        if (ZOVASNPrivateKeyInfo(ASN_SECURE).read(in) == 0) return plaintext;
    } catch (...) {
        // The second attempt reports its own failure.
    }
    return {};
}

void decodeKey(const ZOVBuffer& plaintext, ZOVASNPrivateKeyInfo& key) {
    try {
        ZOVASNUtility::setDEREncoding(plaintext.get(), key);
        // An OPTIONAL target reads anything else as its own absence.
        if (!key.is_present()) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
    } catch (const ZOVASNException&) {
        ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "Broken private key encoding");
        throw;
    }
}

}  // namespace

ZOVKRYKey ZOVKRYUtility::generateKey_PBKDF2(const View& password, long iterations, const View& salt,
                                            ZOVASNBuffer& parameters, ZOVBuffer* iv, ZOVASNOID::Type prf,
                                            ZOVASNOID::Type cipher, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "generateKey_PBKDF2");
    // set_value would keep only the low 32 bits.
    if (!std::in_range<int>(iterations)) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    ZOVASNPKCS5PBKDF2Params derivation;
    ZOV_CHECK_ASN(derivation.salt.set_value(salt.bytes()));
    ZOV_CHECK_ASN(derivation.iterationCount.set_value(iterations));
    ZOV_CHECK_ASN(derivation.keyLength.set_value(kPbes2KeyLength));
    setIdentifier(derivation.prf, prf);

    ZOVASNPKCS5PBES2Params scheme;
    setIdentifier(scheme.keyDerivationFunc, ZOVASNOID::PKCS5_PBKDF2);
    ZOVASNUtility::asncpy(scheme.keyDerivationFunc.parameters, derivation);
    setIdentifier(scheme.encryptionScheme, cipher);
    if (iv) {
        if (iv->empty()) *iv = generateRandomData(kPbes2IvLength, nullptr, factory);
        ZOVASNOctetString vector;
        ZOV_CHECK_ASN(vector.set_value(iv->bytes()));
        ZOVASNUtility::asncpy(scheme.encryptionScheme.parameters, vector);
    }

    const ZOVBuffer der = ZOVASNUtility::getDEREncoding(scheme);
    parameters.append(der.get());
    return generateKey_PBKDF2(password, der.get(), iv, factory);
}

void ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                               const View& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                               const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getEncryptedPrivateKeyInfo");
    if (scheme == ZOVASNOID::PKCS5_PBES2) {
        getEncryptedPrivateKeyInfoPBES2(scheme, key, password, encrypted, factory);
        return;
    }
    const ZOVBuffer salt = generateRandomData(kSaltLength, nullptr, factory);
    const ZOVBuffer plaintext = plaintextOf(key);
    const Scheme& chosen = schemeToWrite(scheme);
    const ZOVBuffer ciphertext = derive(chosen, inForm(chosen.form, password), salt.get(), kWrittenIterations, factory)
                                     .encrypt(chosen.cipher, plaintext, factory);

    ZOVASNPKCS12PBEParams parameters;
    ZOV_CHECK_ASN(parameters.salt.set_value(salt.bytes()));
    ZOV_CHECK_ASN(parameters.iterations.set_value(kWrittenIterations));
    store(chosen.identifier, ZOVASNUtility::getDEREncoding(parameters).get(), ciphertext, encrypted);
}

void ZOVKRYUtility::getEncryptedPrivateKeyInfoPBES2(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                                    const View& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                                    const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getEncryptedPrivateKeyInfoPBES2");
    const ZOVBuffer salt = generateRandomData(kSaltLength, nullptr, factory);
    const ZOVBuffer plaintext = plaintextOf(key);
    if (scheme != ZOVASNOID::PKCS5_PBES2) refuseToWrite(scheme);

    // Stored files derive the key from the BMP form, terminator included.
    ZOVASNBuffer parameters;
    Derived derived;
    derived.key =
        generateKey_PBKDF2(inForm(PasswordForm::Bmp, password).get(), kWrittenIterations, salt.get(), parameters,
                           &derived.iv, ZOVASNOID::HMACWithSHA384DigestAlgorithm, ZOVASNOID::AES256CBCPAD, factory);
    store(ZOVASNOID::VALUE_PKCS5_PBES2, parameters, derived.encrypt(kAes, plaintext, factory), encrypted);
}

void ZOVKRYUtility::getPrivateKeyInfo(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const View& password,
                                      ZOVASNPrivateKeyInfo& key, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPrivateKeyInfo");
    const ZOVASNAlgorithmID& id = encrypted.encryptionAlgorithm;
    if (!id.algorithm.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    if (id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)) {
        try {
            getPrivateKeyInfoPBES2(encrypted, password, key, factory);
            return;
        } catch (...) {
            // Callers know every such failure by the ASN_WRONG_TYPE that the parameters give below.
        }
    }

    ZOVASNPKCS12PBEParams parameters;
    ZOVASNUtility::asncpy(parameters, id.parameters);
    const View salt(parameters.salt.bytes());
    const long count = readLong(parameters.iterations);
    zov::checkIterationCount(count, kSource);
    const View ciphertext = ciphertextOf(encrypted);
    const Scheme& scheme = schemeToRead(id.algorithm);

    Derived derived = derive(scheme, inForm(scheme.form, password), salt, count, factory);
    // Keys exist that bear this identifier and were derived from the raw password.
    if (scheme.type == ZOVASNOID::PKCS12pbeWithSHAAnd3KeyTripleDESCBC) {
        if (const auto plaintext = tryDecrypt(derived, scheme.cipher, ciphertext, factory)) {
            decodeKey(*plaintext, key);
            return;
        }
        derived = derive(scheme, inForm(PasswordForm::Raw, password), salt, count, factory);
    }
    decodeKey(derived.decrypt(scheme.cipher, ciphertext, factory), key);
}

void ZOVKRYUtility::getPrivateKeyInfoPBES2(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const View& password,
                                           ZOVASNPrivateKeyInfo& key, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPrivateKeyInfoPBES2");
    const ZOVASNAlgorithmID& id = encrypted.encryptionAlgorithm;
    if (!id.algorithm.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    if (!id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)) ZOV_THROW(ZOVASNException, 0);
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNUtility::asncpy(scheme, id.parameters);
    if (!scheme.keyDerivationFunc.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBKDF2)) ZOV_THROW(ZOVASNException, 0);

    ZOVASNPKCS5PBKDF2Params derivation;
    ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
    zov::checkIterationCount(readLong(derivation.iterationCount), kSource);
    if (derivation.keyLength.is_present()) {
        const long length = readLong(derivation.keyLength);
        if (length < 1 || length > kPbes2KeyLength) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    }
    const View ciphertext = ciphertextOf(encrypted);
    checkPrf(derivation.prf);
    // Before the derivation, which would refuse an unknown cipher as a missing algorithm.
    const Cipher& cipher = pbes2Cipher(scheme.encryptionScheme.algorithm);

    Derived derived;
    derived.key = generateKey_PBKDF2(inForm(PasswordForm::Bmp, password).get(),
                                     ZOVASNUtility::getDEREncoding(scheme).get(), &derived.iv, factory);
    decodeKey(derived.decrypt(cipher, ciphertext, factory), key);
}
