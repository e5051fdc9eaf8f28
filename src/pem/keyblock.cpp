// The four forms in which a PEM block holds a private key.
#include "pem/keyblock.h"

#include "pem/items.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace zov::pem {
namespace {

// Turns the body of a PEM block into private key information by trying one decoder after another
// until one fits. Each attempt answers with a KeyBody: NoKey hands the block on to the next
// attempt, and the other two values end the search. The form described by headers looks its cipher
// up in a table, derives a key from the password, decrypts, and passes the clear bytes to the
// decoders that unencrypted bodies go through.
constexpr char kSource[] = "zovpemdatastore";

// Reading moves the view past the element, so what is left in it tells Key from KeyAndMore. A key
// followed by a line break is Key, since padding does not count; a key followed by a second
// element is KeyAndMore.
KeyBody decodeBody(const ZOVBuffer& der, ZOVASNObject& object) {
    ZOVASNCBuffer view = der.get();
    if (object.read(view) != 0) return KeyBody::NoKey;
    return isPadding(view.bytes()) ? KeyBody::Key : KeyBody::KeyAndMore;
}

KeyBody decodePkcs1(const ZOVBuffer& der, ZOVASNPrivateKeyInfo& key) {
    ZOVASNRSAPrivateKey rsa(ASN_SECURE);
    const KeyBody body = decodeBody(der, rsa);
    if (body == KeyBody::NoKey) return body;
    return succeeds([&] { ZOVKRYUtility::getZOVASNPrivateKeyInfo(rsa, key); }) ? body : KeyBody::NoKey;
}

KeyBody decryptPkcs8(const ZOVBuffer& der, const ZOVPasswordEncryptor& password, const ZOVKRYAlgorithmFactory* factory,
                     ZOVASNPrivateKeyInfo& key) {
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    const KeyBody body = decodeBody(der, encrypted);
    if (body == KeyBody::NoKey) return body;
    const auto decrypt = [&] {
        ZOVKRYUtility::getPrivateKeyInfo(encrypted, password.getPassword().get(), key, factory);
    };
    return succeeds(decrypt) ? body : KeyBody::NoKey;
}

// Two-key triple DES has no identifier to derive by, but its key is the start of the three-key one.
ZOVBuffer decryptTwoKeyDes(const ZOVKRYKey& threeKeys, const ZOVASNCBuffer& iv, bool padding, const ZOVASNCBuffer& data,
                           const ZOVASNCBuffer* extraData, const ZOVKRYAlgorithmFactory* factory) {
    // Two DES keys of 8 bytes each: the first 16 of the 24 bytes of a three-key blob, whose last 8
    // are dropped.
    constexpr unsigned int kLength = 16;
    const ZOVBuffer& bytes = threeKeys.getKeyBlob();
    const ZOVKRYKey key(ZOVKRYKey::TYPE_SECRET, ZOVKRYKey::ALGORITHM_DES2KEY, ZOVKRYKey::FORMAT_CLEAR_BUFFER,
                        ZOVASNCBuffer(bytes.getValue(kLength), kLength, ASN_SECURE));
    return ZOVKRYUtility::decryptData_DES2KEYEDECBCIV8(key, iv, padding, data, extraData, factory);
}

struct Cipher {
    std::string_view name;
    Arcs identifier;
    size_t ivLength;
    decltype(&decryptTwoKeyDes) decrypt;
};

// The first name that the header value starts with wins. None of these is the start of another, so
// their order is free, but a longer name that begins with one of them would have to come before
// it.
constexpr Cipher kCiphers[] = {
    {"DES-EDE3-CBC", ZOVASNOID::VALUE_TripleDESCBC, 8, ZOVKRYUtility::decryptData_DES3KEYEDECBCIV8},
    {"DES-EDE-CBC", ZOVASNOID::VALUE_TripleDESCBC, 8, decryptTwoKeyDes},
    {"DES-CBC", ZOVASNOID::VALUE_DESCBC, 8, ZOVKRYUtility::decryptData_DESCBCIV8},
    {"RC2-CBC", ZOVASNOID::VALUE_RC2CBC, 8, ZOVKRYUtility::decryptData_RC2CBCIV8},
    {"AES-128-CBC", ZOVASNOID::VALUE_AES128CBCPAD, 16, ZOVKRYUtility::decryptData_AESCBC},
    {"AES-192-CBC", ZOVASNOID::VALUE_AES192CBCPAD, 16, ZOVKRYUtility::decryptData_AESCBC},
    {"AES-256-CBC", ZOVASNOID::VALUE_AES256CBCPAD, 16, ZOVKRYUtility::decryptData_AESCBC},
};

const Cipher* cipherOf(std::string_view dekInfo) {
    for (const Cipher& cipher : kCiphers) {
        if (dekInfo.starts_with(cipher.name)) return &cipher;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "unknown:" << dekInfo);
    return nullptr;
}

// What the headers of RFC 1421, 4.6.1 say.
struct Encryption {
    explicit Encryption(const ZOVUtility::PemHeaders& headers) {
        for (const auto& [name, value] : headers) {
            if (name == "Proc-Type" && value == "4,ENCRYPTED") marked = true;
            if (name != "DEK-Info") continue;
            if (const Cipher* const named = cipherOf(value.view())) cipher = named;
            if (const size_t comma = value.view().find(','); comma != std::string_view::npos) {
                iv = ZOVUtility::hexStringToBinary(ZOVString(value.view().substr(comma + 1)));
            }
        }
    }

    bool marked = false;
    const Cipher* cipher = nullptr;
    ZOVBuffer iv;
};

KeyBody decryptByHeaders(const PemBlock& block, const ZOVPasswordEncryptor& password,
                         const ZOVKRYAlgorithmFactory* factory, ZOVASNPrivateKeyInfo& key) {
    // Built outside succeeds, so a vector that is not hexadecimal throws out of decodeKeyBlock
    // rather than giving NoKey.
    const Encryption encryption(block.headers);
    const Cipher* const cipher = encryption.cipher;
    // AES-128-CBC takes 32 hexadecimal digits for its 16 bytes, DES-CBC 16 for its 8. Without a
    // comma in the header the vector stays empty, and its size of 0 matches no cipher.
    if (!encryption.marked || !cipher || encryption.iv.size() != cipher->ivLength) return KeyBody::NoKey;

    ZOVBuffer clear{ZOVASNBuffer(ASN_SECURE)};
    const bool decrypted = succeeds([&] {
        ZOVASNObjectID identifier;
        ZOV_CHECK_ASN(identifier.set_value(cipher->identifier));
        const ZOVASNCBuffer& iv = encryption.iv.get();
        const ZOVKRYKey secret =
            ZOVKRYUtility::generateKey_OpenSSL(password.getPassword().get(), iv, identifier, factory);
        clear = cipher->decrypt(secret, iv, true, block.body.get(), nullptr, factory);
    });
    if (!decrypted) return KeyBody::NoKey;
    // A wrong password can leave valid padding by chance. The bytes then normally decode as
    // neither form, and the result is NoKey.
    const KeyBody body = decodePkcs1(clear, key);
    return body != KeyBody::NoKey ? body : decodeBody(clear, key);
}

}  // namespace

KeyBody decodeKeyBlock(const PemBlock& block, const ZOVPasswordEncryptor& password,
                       const ZOVKRYAlgorithmFactory* factory, ZOVASNPrivateKeyInfo& key) {
    // The plain forms come first, so the password is used only for a body that is neither of them.
    KeyBody body = decodeBody(block.body, key);
    if (body == KeyBody::NoKey) body = decodePkcs1(block.body, key);
    if (body == KeyBody::NoKey) body = decryptPkcs8(block.body, password, factory, key);
    if (body == KeyBody::NoKey) body = decryptByHeaders(block, password, factory, key);
    return body;
}

}  // namespace zov::pem
