// Items and search keys for the tests of the token and provider stores.
#pragma once

#include "support/expect.h"
#include "support/items.h"

#include <algorithm>

namespace zovtest::token {

using Labels = std::vector<std::string>;

struct Label : ZOVASNUTF8String {
    explicit Label(std::string_view text) { ZOVASNUtility::setUTF8String(*this, bufferOf(text)); }
};

/// Self-issued under the name of `root`, and with its public key, but signed by another.
inline Identity forgeryOf(const Identity& root, const std::string& subject) {
    return makeIdentity(subject, nullptr, caExtensions(), {root.publicKey, makeKeys().getPrivateKey()});
}

/// Takes the container over.
inline Labels labelsOf(auto* items) {
    const auto owner = own(items);
    Labels labels;
    for (const ZOVStoreItem* item : *owner) labels.push_back(item->getLabelAsString().getStr());
    return labels;
}

inline Labels sorted(Labels labels) {
    std::sort(labels.begin(), labels.end());
    return labels;
}

/// Takes the container over.
inline std::vector<std::string> dersOf(ZOVASNCertificateContainer* certificates) {
    const auto owner = own(certificates);
    std::vector<std::string> ders;
    for (unsigned long i = 0; i < owner->size(); ++i) ders.push_back(derOf(*(*owner)[i]));
    return ders;
}

}  // namespace zovtest::token
