// One-shot encryption and decryption.
#include "zovkryutility_oneshot.h"

namespace {

using Factory = ZOVKRYAlgorithmFactory;

// Encrypts and decrypts in single calls that keep no state between them. Each function sets up a
// frame that settles the factory, has it make a cipher for the key, and runs that cipher once.
// Encryption goes through this template, which first hands the cipher's IV to the caller and then
// encrypts; decryption calls the cipher directly. Macros generate the function pairs whose
// signatures agree, and AES-CCM is written out because it takes a tag length in place of an IV and
// a padding flag.
template <class Cipher, class... Input>
ZOVBuffer encrypt(const std::unique_ptr<Cipher>& cipher, ZOVBuffer* ivOut, const Input&... input) {
    // The input may be a view of what `ivOut` holds now, which must then outlive the assignment.
    std::optional<ZOVBuffer> previous;
    // With a null `ivOut` the cipher is not even asked for its IV. If the cipher answers null, the
    // caller's buffer keeps its old content, so a caller cannot take a filled buffer as proof that
    // an IV was used.
    if (const ZOVBuffer* const iv = ivOut ? cipher->getIV() : nullptr) {
        // Must stay ahead of the assignment, and `previous` must stay declared outside this block,
        // so that the old content lasts until the encryption returns. A caller may, for instance,
        // pass `ivOut->get()` as the nonce or the data.
        previous.emplace(*ivOut);
        *ivOut = *iv;
    }
    // Runs after the IV has been handed out, so if it throws, `ivOut` has already changed.
    return cipher->encryptData(input...);
}

}  // namespace

// The argument is pasted into both the function name and the maker name: `RC4` gives
// `encryptData_RC4`, which calls `make_RC4_EncryptionAlgorithm`. `__func__` then yields the
// generated name, so the frame gets the right one for each function. `extraData` goes to the maker
// of the decryption algorithm, not to `decryptData`.
#define ZOV_DEFINE_CIPHER(A)                                                                                    \
    ZOVBuffer ZOVKRYUtility::encryptData_##A(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut, \
                                             const Factory* factory) {                                          \
        const zov::OneShot frame(__func__, factory);                                                            \
        return encrypt(frame.own(frame->make_##A##_EncryptionAlgorithm(key)), ivOut, data);                     \
    }                                                                                                           \
    ZOVBuffer ZOVKRYUtility::decryptData_##A(const ZOVKRYKey& key, const ZOVASNCBuffer& data,                   \
                                             const ZOVASNCBuffer* extraData, const Factory* factory) {          \
        const zov::OneShot frame(__func__, factory);                                                            \
        return frame.own(frame->make_##A##_DecryptionAlgorithm(key, extraData))->decryptData(data);             \
    }
// These take no IV from the caller; if the cipher has one, `ivOut` is the only way to learn it
// here.
ZOV_DEFINE_CIPHER(RSAPKCS)
ZOV_DEFINE_CIPHER(RSA)
ZOV_DEFINE_CIPHER(RC4)

#define ZOV_DEFINE_CBC_CIPHER(A)                                                                                    \
    ZOVBuffer ZOVKRYUtility::encryptData_##A(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,           \
                                             const ZOVASNCBuffer& data, ZOVBuffer* ivOut, const Factory* factory) { \
        const zov::OneShot frame(__func__, factory);                                                                \
        return encrypt(frame.own(frame->make_##A##_EncryptionAlgorithm(key, iv, padding)), ivOut, data);            \
    }                                                                                                               \
    ZOVBuffer ZOVKRYUtility::decryptData_##A(const ZOVKRYKey& key, const ZOVASNCBuffer& iv, bool padding,           \
                                             const ZOVASNCBuffer& data, const ZOVASNCBuffer* extraData,             \
                                             const Factory* factory) {                                              \
        const zov::OneShot frame(__func__, factory);                                                                \
        return frame.own(frame->make_##A##_DecryptionAlgorithm(key, iv, padding, extraData))->decryptData(data);    \
    }
ZOV_DEFINE_CBC_CIPHER(DESCBCIV8)
ZOV_DEFINE_CBC_CIPHER(DES2KEYEDECBCIV8)
ZOV_DEFINE_CBC_CIPHER(DES3KEYEDECBCIV8)
ZOV_DEFINE_CBC_CIPHER(RC2CBCIV8)
ZOV_DEFINE_CBC_CIPHER(AESCBC)

#define ZOV_DEFINE_AEAD_CIPHER(member, maker)                                                                      \
    ZOVBuffer ZOVKRYUtility::encryptData_##member(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,                   \
                                                  const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData, \
                                                  bool padding, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,       \
                                                  const Factory* factory) {                                        \
        const zov::OneShot frame(__func__, factory);                                                               \
        const auto cipher = frame.own(frame->make_##maker##_EncryptionAlgorithm(key, iv, padding));                \
        return encrypt(cipher, ivOut, nonce, data, additionalData);                                                \
    }                                                                                                              \
    ZOVBuffer ZOVKRYUtility::decryptData_##member(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,                   \
                                                  const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData, \
                                                  bool padding, const ZOVASNCBuffer& data,                         \
                                                  const ZOVASNCBuffer* extraData, const Factory* factory) {        \
        const zov::OneShot frame(__func__, factory);                                                               \
        const auto cipher = frame.own(frame->make_##maker##_DecryptionAlgorithm(key, iv, padding, extraData));     \
        return cipher->decryptData(nonce, data, additionalData);                                                   \
    }
ZOV_DEFINE_AEAD_CIPHER(AESGCM, AESGCM)
ZOV_DEFINE_AEAD_CIPHER(ChaChaPoly1305, CHACHA20POLY1305)

ZOVBuffer ZOVKRYUtility::encryptData_AESCCM(const ZOVKRYKey& key, const ZOVASNCBuffer& nonce,
                                            const ZOVASNCBuffer& additionalData, unsigned int tagLength,
                                            const ZOVASNCBuffer& data, ZOVBuffer* ivOut, const Factory* factory) {
    // A named object, so that any trace entries it holds last until the encryption has returned.
    const zov::OneShot frame(__func__, factory);
    // CCM works the tag length into the authentication itself, so both sides must use the same
    // value: data encrypted with one length does not verify with another.
    const auto cipher = frame.own(frame->make_AESCCM_EncryptionAlgorithm(key, tagLength));
    // The cipher takes nonce, data, additional data, while this function receives the additional
    // data before the data. All three have the same type, so a swap would compile unnoticed.
    return encrypt(cipher, ivOut, nonce, data, additionalData);
}

// `extraData` has no effect here, since the maker takes only the key and the tag length.
ZOVBuffer ZOVKRYUtility::decryptData_AESCCM(const ZOVKRYKey& key, const ZOVASNCBuffer& nonce,
                                            const ZOVASNCBuffer& additionalData, unsigned int tagLength,
                                            const ZOVASNCBuffer& data, const ZOVASNCBuffer* /*extraData*/,
                                            const Factory* factory) {
    const zov::OneShot frame(__func__, factory);
    // The argument order must match that of the encryption, with the data in the middle.
    return frame.own(frame->make_AESCCM_DecryptionAlgorithm(key, tagLength))->decryptData(nonce, data, additionalData);
}
