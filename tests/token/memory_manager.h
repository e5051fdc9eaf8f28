// A provider's key containers in memory, in place of the back ends that exist only on Windows.
#pragma once

#include "items.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/token/zovbackendexceptions.h>
#include <zov/token/zovcspmanager.h>

#include <tuple>

namespace zovtest::token {

/// Knows items by label, and certificates by subject too. Duplicates share the containers.
class MemoryManager final : public ZOVCspManager {
    using Store = ZOVDataStore;
    using Key = const ZOVASNObject&;

public:
    // The state behind a manager and its duplicates, with one vector for each kind of item, picked
    // by its type. Tests reach in to inject a failure, to read the index that arrived last, and to
    // count the managers alive through use_count.
    struct Containers {
        std::tuple<std::vector<ZOVCertItem>, std::vector<ZOVKeyCertItem>, std::vector<ZOVKeyCertReqItem>> items;
        int failure = 0;  ///< If set, the code that every access throws.
        int lastIndex = -1;
    };

    // Copying the manager copies the shared pointer, so the duplicate sees the same items and
    // raises use_count by one until it is deleted.
    MemoryManager* duplicate() const override { return new MemoryManager(*this); }

// Generates the overrides for one kind of item, which differ only in their types and forward to
// the templates below. An update removes first, so that an item can be replaced by one with the
// same label without insert seeing a duplicate. If the old item is not found, nothing is inserted
// and the result is false. Counting goes through getItems, so it records the index and meets an
// injected failure as well.
#define ZOVTEST_KIND(K)                                                                                        \
    Iterator* get##K##Iterator() const override { return new Cursor(containers.get()); }                       \
    ZOV##K##Item* getNext##K##Item(Iterator& iterator) const override { return next<ZOV##K##Item>(iterator); } \
    ZOV##K##Item* getItem(Store::K##UniqueIndex index, Key key) const override {                               \
        return find<ZOV##K##Item>(index, key);                                                                 \
    }                                                                                                          \
    ZOV##K##ItemContainer* getItems(Store::K##MultiIndex index, Key key) const override {                      \
        return select<ZOV##K##Item, ZOV##K##ItemContainer>(index, key);                                        \
    }                                                                                                          \
    unsigned long getItemCount(Store::K##MultiIndex index, Key key) const override {                           \
        return own(getItems(index, key))->size();                                                              \
    }                                                                                                          \
    int insertItem(const ZOV##K##Item& item) override { return insert(item); }                                 \
    int updateItem(const ZOV##K##Item& oldItem, const ZOV##K##Item& newItem) override {                        \
        return remove(oldItem) && insert(newItem);                                                             \
    }                                                                                                          \
    int deleteItem(const ZOV##K##Item& item) override { return remove(item); }
    ZOVTEST_KIND(Cert)
    ZOVTEST_KIND(KeyCert)
    ZOVTEST_KIND(KeyCertReq)
#undef ZOVTEST_KIND

    int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) override {
        // Turns a request into a pair of its private key and the new certificate, moving it from
        // one vector to another. A request "second" updated with a certificate "leaf" is
        // afterwards listed as the pair "leaf".
        return remove(request) && insert(ZOVKeyCertItem(request.getPrivateKeyItem(), certificate));
    }
    ZOVKRYAlgorithmFactory* getAlgorithmFactory() const override {
        return ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate();
    }
    long createSelfSignCertificate(const ZOVString& name, const ZOVBuffer&, const ZOVASNValidity&,
                                   const ZOVASNAlgorithmID&, const ZOVBuffer&) const override {
        // Only the name is used; the pair holds a newly made CA.
        items<ZOVKeyCertItem>().push_back(pairItem(makeCa(), name.view()));
        // The value does not fit in 32 bits, so a caller that narrowed the result on its way would
        // be noticed.
        return 1L << 40;
    }

    std::shared_ptr<Containers> containers = std::make_shared<Containers>();

private:
    // Keeps its own position, so several iterations can run side by side. The pointer to the
    // containers only identifies them and does not add to use_count.
    struct Cursor : Iterator {
        explicit Cursor(const Containers* of) : owner(of) {}
        const Containers* owner;
        size_t position = 0;
    };

    // The one way to the vectors, so that a set failure reaches every operation that touches
    // items. The reference is mutable although the method is const, because constness does not
    // pass through the shared pointer.
    template <class Item>
    std::vector<Item>& items() const {
        if (containers->failure != 0) throw ZOVCAPIException("memory", 0, containers->failure);
        return std::get<std::vector<Item>>(containers->items);
    }

    template <class Item>
    Item* next(Iterator& iterator) const {
        // An iterator of another class makes the cast throw std::bad_cast. A cursor from a
        // duplicate is accepted, as the containers are the same.
        auto& cursor = dynamic_cast<Cursor&>(iterator);
        EXPECT_EQ(cursor.owner, containers.get()) << "another manager's cursor";
        // The caller owns the copy. At the end the position stays put, so further calls keep
        // returning null.
        return cursor.position < items<Item>().size() ? new Item(items<Item>()[cursor.position++]) : nullptr;
    }

    template <class Item>
    Item* find(int index, Key label) const {
        // Recorded before items can throw, whereas select records only after its loop succeeds.
        // The index does not influence which item is found.
        containers->lastIndex = index;
        for (const Item& item : items<Item>()) {
            if (bytesOf(item.getLabelDER()) == derOf(label)) return new Item(item);
        }
        return nullptr;
    }

    template <class Item, class Container>
    Container* select(int index, [[maybe_unused]] Key subject) const {
        // Held by a unique pointer until the end, so that a failure thrown in the loop does not
        // leak the container.
        auto selected = std::make_unique<Container>(ZOV_OWNER);
        for (const Item& item : items<Item>()) {
            if constexpr (std::same_as<Item, ZOVCertItem>) {
                // Index 0 takes all certificates and leaves the subject unread; any other index
                // compares subjects. The other kinds are returned whole for every index.
                if (index != 0 && derOf(item.getCertificate()->tbsCertificate.subject) != derOf(subject)) continue;
            }
            selected->push_back(std::make_unique<Item>(item));
        }
        containers->lastIndex = index;
        return selected.release();
    }

    template <class Item>
    bool insert(const Item& item) {
        // The lookup passes index 0, so each insertion resets lastIndex. The found copy is freed
        // by own, and only its existence counts.
        if (own(find<Item>(0, Label(item.getLabelAsString().view())))) {
            throw ZOVCAPIException("memory", 0, ZOVCAPI_ERR_DUP_ENTRY_FAILED);
        }
        items<Item>().push_back(item);
        return true;
    }

    template <class Item>
    bool remove(const Item& item) {
        return std::erase_if(items<Item>(),
                             [&](const Item& held) { return held.getLabelAsString() == item.getLabelAsString(); }) != 0;
    }
};

}  // namespace zovtest::token
