// Which items the bags of a PKCS #12 file show as. An item can be chosen before any key is decrypted for it.
#pragma once

#include "pkcs12/catalog.h"

namespace zov::p12 {

/// The bags that one item is made of. Either may be null, by the kind of item.
struct Listing {
    const pfx::CertificateBag* certificate;
    const Key* key;
};

// `Item` is ZOVCertItem, ZOVKeyCertItem, ZOVKeyCertReqItem or ZOVKeyItem.

/// In the order of iteration.
template <class Item>
std::vector<Listing> list(Catalog& catalog);

/// The DER of the label that the item has; empty if none can be made.
template <class Item>
ZOVBuffer labelOf(const Listing& listing);

/// Null, after a trace record, if the item cannot be labelled. A failure to decrypt is thrown.
template <class Item>
std::unique_ptr<Item> build(const Listing& listing);

/// Null for an empty label.
std::unique_ptr<ZOVKeyCertItem> makePair(const ZOVBuffer& certificate, const ZOVKeyItem& key, const ZOVBuffer& label);

#define ZOV_DECLARE_VIEW(Item)                          \
    template <>                                         \
    std::vector<Listing> list<Item>(Catalog & catalog); \
    template <>                                         \
    ZOVBuffer labelOf<Item>(const Listing& listing);    \
    template <>                                         \
    std::unique_ptr<Item> build<Item>(const Listing& listing);
ZOV_DECLARE_VIEW(ZOVCertItem)
ZOV_DECLARE_VIEW(ZOVKeyCertItem)
ZOV_DECLARE_VIEW(ZOVKeyCertReqItem)
ZOV_DECLARE_VIEW(ZOVKeyItem)
#undef ZOV_DECLARE_VIEW

}  // namespace zov::p12
