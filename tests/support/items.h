// Passwords, labels and items for the tests of every kind of store.
#pragma once

#include "support/pki.h"

#include <zov/asn1/asnstrng.h>
#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/store/zovdatastore.h>

namespace zovtest {

template <class T>
std::unique_ptr<T> own(T* object) {
    return std::unique_ptr<T>(object);
}

inline ZOVPasswordEncryptor passwordOf(std::string_view text) {
    ZOVBuffer clear = bufferOf(text);
    return ZOVPasswordEncryptor(clear);
}

/// A label as the constructors of items take it.
inline ZOVBuffer labelDer(std::string_view label) { return bufferOf(tlv(0x0C, label)); }

inline ZOVKeyItem keyItem(const ZOVKRYKey& key, std::string_view label) { return {key, labelDer(label)}; }
inline ZOVCertItem certItem(const Identity& who, std::string_view label) { return {*who.certificate, labelDer(label)}; }

/// `key`, unless null, stands in for the identity's own.
inline ZOVKeyCertItem pairItem(const Identity& who, std::string_view label, const ZOVKRYKey* key = nullptr) {
    return {keyItem(key ? *key : who.privateKey, label), certItem(who, label)};
}

inline ZOVKeyCertReqItem requestItem(const ZOVKRYKeyPair& keys, std::string_view label,
                                     const std::string& subject = "CN=pending") {
    return {keyItem(keys.getPrivateKey(), label), *makeRequest(subject, {}, keys)};
}

/// The lookup by label of the kind that `index` belongs to.
template <class Index>
auto byLabel(const ZOVDataStore& store, Index index, std::string_view label) {
    ZOVASNUTF8String key;
    readInto(key, tlv(0x0C, label));
    return own(store.getItem(index, key));
}

}  // namespace zovtest
