// What the tests of the PEM and PKCS #7 stores share.
#pragma once

#include "store/itemkind.h"
#include "support/expect.h"
#include "support/items.h"
#include "support/trace.h"

#include <zov/pem/zovp7datastore.h>

#include <algorithm>

namespace zovtest {

using Strings = std::vector<std::string>;

inline ZOVPemDataStore pemFromBytes(std::string_view text, const char* label = nullptr,
                                    std::string_view password = "secret") {
    return {passwordOf(password), zov::asBytes(text).data(), static_cast<unsigned int>(text.size()), label, false};
}

inline ZOVPemDataStore pemFromFile(const std::string& path, std::string_view password = "secret") {
    return {passwordOf(password), path.c_str(), nullptr, false};
}

inline ZOVP7DataStore bundleFromFile(const std::string& path) { return {path.c_str(), nullptr, false}; }

inline ZOVCertItem itemOf(std::string_view der) { return {bufferOf(der), ZOVBuffer()}; }

template <class Item>
std::vector<Item> itemsIn(const ZOVDataStore& store) {
    std::vector<Item> items;
    zov::walkItems<Item>(store, [&](std::unique_ptr<Item> item) {
        items.push_back(*item);
        return true;
    });
    return items;
}

template <class Item>
Strings labelsIn(const ZOVDataStore& store) {
    Strings labels;
    for (const Item& item : itemsIn<Item>(store)) labels.emplace_back(item.getLabelAsString().view());
    return labels;
}

inline Strings certificatesIn(const ZOVDataStore& store) {
    Strings ders;
    for (const ZOVCertItem& item : itemsIn<ZOVCertItem>(store)) ders.push_back(bytesOf(item.getCertificateDER()));
    return ders;
}

inline long timesTraced(const TraceCapture& trace, std::string_view text) {
    const Strings texts = trace.texts();
    return std::count(texts.begin(), texts.end(), text);
}

/// A certificate that spells out the DEFAULT of an extension's `critical`, which encoding it anew would drop.
inline std::string withExplicitDefault(const Identity& identity) {
    std::string der = identity.der();
    const std::string critical = fromHex("0603 551d13 0101ff");
    der.at(der.find(critical) + critical.size() - 1) = 0;
    return der;
}

/// Signed data around the certificates' DER, made without the library.
inline std::string bundleOf(std::string_view certificates, std::string_view content = {}, std::string_view crls = {}) {
    const std::string inner = tlv(0x30, fromHex("0609 2a864886f70d010701") + std::string(content));
    const std::string data =
        tlv(0x30, fromHex("020101 3100") + inner + tlv(0xA0, certificates) + std::string(crls) + fromHex("3100"));
    return tlv(0x30, fromHex("0609 2a864886f70d010702") + tlv(0xA0, data));
}

}  // namespace zovtest
