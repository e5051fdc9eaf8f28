// Items for the tests of the PKCS #12 store, and short ways to say what a store holds.
#pragma once

#include "children.h"
#include "codec_fixture.h"
#include "support/items.h"

#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs12/zovp12datastore.h>

namespace zovtest::pfx {

using Store = ZOVP12DataStoreImpl;

inline ZOVPasswordEncryptor storePassword() { return passwordOf(kPassword); }

inline std::string textOf(const ZOVStoreItem& item) { return std::string(item.getLabelAsString().view()); }
inline std::string certificateIn(const ZOVKeyCertItem& pair) { return bytesOf(pair.getCertItem().getCertificateDER()); }
inline std::string keyIn(const auto& item) { return bytesOf(item.getKey().getKeyBlob()); }
inline ZOVASNOID::Type schemeOf(const ZOVASNP12EncryptedPrivateKeyInfoBlob& bag) {
    return ZOVASNOID::oid2Type(bag.encryptedPrivateKey.encryptionAlgorithm.algorithm);
}

template <class Item>
std::vector<Item> all(const ZOVDataStore& store) {
    const auto walk = [&](ZOVDataStore::Iterator* made, Item* (ZOVDataStore::*next)(ZOVDataStore::Iterator&) const) {
        const std::unique_ptr<ZOVDataStore::Iterator> iterator(made);
        std::vector<Item> items;
        while (const std::unique_ptr<Item> item{(store.*next)(*iterator)}) items.push_back(*item);
        return items;
    };
    if constexpr (std::is_same_v<Item, ZOVCertItem>) {
        return walk(store.getCertIterator(), &ZOVDataStore::getNextCertItem);
    } else if constexpr (std::is_same_v<Item, ZOVKeyCertItem>) {
        return walk(store.getKeyCertIterator(), &ZOVDataStore::getNextKeyCertItem);
    } else if constexpr (std::is_same_v<Item, ZOVKeyCertReqItem>) {
        return walk(store.getKeyCertReqIterator(), &ZOVDataStore::getNextKeyCertReqItem);
    } else {
        return walk(store.getKeyIterator(), &ZOVDataStore::getNextKeyItem);
    }
}

/// Such as "cert:root pair:web request:web key:spare".
inline std::string summary(const ZOVDataStore& store) {
    std::string text;
    const auto add = [&](const char* kind, const auto& items) {
        for (const auto& item : items) text += (text.empty() ? "" : " ") + (kind + textOf(item));
    };
    add("cert:", all<ZOVCertItem>(store));
    add("pair:", all<ZOVKeyCertItem>(store));
    add("request:", all<ZOVKeyCertReqItem>(store));
    add("key:", all<ZOVKeyItem>(store));
    return text;
}

}  // namespace zovtest::pfx
