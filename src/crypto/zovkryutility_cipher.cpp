// One-shot encryption and decryption.
#include "zovkryutility_oneshot.h"

namespace {

template <class Cipher>
void reportIV(Cipher& cipher, ZOVBuffer* ivOut) {
    if (!ivOut) return;
    if (const ZOVBuffer* const iv = cipher.getIV()) *ivOut = *iv;
}

}  // namespace

ZOVBuffer ZOVKRYUtility::encryptData_RSAPKCS(const ZOVKRYKey& key, const ZOVASNCBuffer& data, ZOVBuffer* ivOut,
                                             const ZOVKRYAlgorithmFactory* factory) {
    const zov::OneShot frame(__func__, factory);
    const auto cipher = frame.own(frame->make_RSAPKCS_EncryptionAlgorithm(key));
    reportIV(*cipher, ivOut);
    return cipher->encryptData(data);
}
