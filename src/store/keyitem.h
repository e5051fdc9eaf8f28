// From a key as a store keeps it to the item that callers get.
#pragma once

#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/store/zovstoreitems.h>

namespace zov {

/// An item with both forms of the key. A failure to decrypt is thrown.
inline ZOVKeyItem decryptKey(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const ZOVBuffer& password,
                             const ZOVBuffer& label = {}) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    ZOVKRYUtility::getPrivateKeyInfo(encrypted, password.get(), info, nullptr);
    return {info, encrypted, label};
}

}  // namespace zov
