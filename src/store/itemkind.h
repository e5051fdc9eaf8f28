// The five kinds of item, described once, so that a five-fold operation of a store is one template.
#pragma once

#include "runtime/owned.h"
#include "store/searchkey.h"

#include <memory>

namespace zov {

/// For ZOVCrlItem, ZOVCertItem, ZOVKeyCertItem, ZOVKeyCertReqItem and ZOVKeyItem. `iterator` and `next` serve a store,
/// or a manager whose operations have the same names, and give what it gives, owned.
template <class Item>
struct ItemKind;

#define ZOV_ITEM_KIND(K)                                                                                  \
    template <>                                                                                           \
    struct ItemKind<ZOV##K##Item> {                                                                       \
        using Item = ZOV##K##Item;                                                                        \
        using Container = ZOV##K##ItemContainer;                                                          \
        using UniqueIndex = ZOVDataStore::K##UniqueIndex;                                                 \
        using MultiIndex = ZOVDataStore::K##MultiIndex;                                                   \
        static constexpr UniqueIndex kLabel{0};                                                           \
        static auto iterator(auto& store) { return owned(store.get##K##Iterator()); }                     \
        static auto next(auto& store, auto& iterator) { return owned(store.getNext##K##Item(iterator)); } \
    };                                                                                                    \
    ItemKind<ZOV##K##Item> kindOfIndex(ZOVDataStore::K##UniqueIndex);                                     \
    ItemKind<ZOV##K##Item> kindOfIndex(ZOVDataStore::K##MultiIndex);
ZOV_ITEM_KIND(Crl)
ZOV_ITEM_KIND(Cert)
ZOV_ITEM_KIND(KeyCert)
ZOV_ITEM_KIND(KeyCertReq)
ZOV_ITEM_KIND(Key)
#undef ZOV_ITEM_KIND

/// The kind that an index type belongs to, its item and its container.
template <class Index>
using IndexKind = decltype(kindOfIndex(Index{}));
template <class Index>
using IndexItem = typename IndexKind<Index>::Item;
template <class Index>
using IndexContainer = typename IndexKind<Index>::Container;

// What follows goes through the store's own virtual operations. A null iterator counts as no items.

/// Hands `visit` each item, as a std::unique_ptr, for as long as it returns true.
template <class Item, class Visit>
void walkItems(const ZOVDataStore& store, Visit visit) {
    const auto iterator = ItemKind<Item>::iterator(store);
    if (!iterator) return;
    while (auto item = ItemKind<Item>::next(store, *iterator)) {
        if (!visit(std::move(item))) return;
    }
}

/// The first item that matches, or null.
template <class Item>
std::unique_ptr<Item> findItem(const ZOVDataStore& store, const SearchKey& key) {
    std::unique_ptr<Item> found;
    walkItems<Item>(store, [&](std::unique_ptr<Item> item) {
        if (key.matches(*item)) found = std::move(item);
        return !found;
    });
    return found;
}

/// All items that match, in the order of iteration.
template <class Item>
auto selectItems(const ZOVDataStore& store, const SearchKey& key) {
    auto selected = std::make_unique<typename ItemKind<Item>::Container>(ZOV_OWNER);
    walkItems<Item>(store, [&](std::unique_ptr<Item> item) {
        if (key.matches(*item)) selected->push_back(std::move(item));
        return true;
    });
    return selected;
}

/// The size of what getItems gives.
template <class Index>
unsigned long countItems(const ZOVDataStore& store, Index index, const ZOVASNObject& key) {
    return owned(store.getItems(index, key))->size();
}

}  // namespace zov
