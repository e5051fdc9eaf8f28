// Lists of items, as stores hand them out.
#pragma once

#include <zov/asn1/asncontainer.h>
#include <zov/store/zovstoreitems.h>

#include <deque>

namespace zov {

/// A sequence of non-null item pointers. An item that is taken out belongs to the caller. It does not lock.
template <class Item>
class ZOV_API ItemContainer {
public:
    explicit ItemContainer(const ZOVOwnership& ownership = ZOV_OWNER) : owner_(ownership == ZOV_OWNER) {}
    ItemContainer(const ItemContainer&) = delete;
    ItemContainer& operator=(const ItemContainer&) = delete;
    virtual ~ItemContainer() {
        if (!owner_) return;
        for (const Item* item : items_) delete item;
    }

    /// False for a null pointer.
    bool push_back(Item* item) {
        if (item) items_.push_back(item);
        return item != nullptr;
    }
    /// For an owning container: nothing leaks if growing throws.
    template <class Derived>
    bool push_back(std::unique_ptr<Derived> item) {
        return push_back(item.get()) && item.release();
    }

    unsigned long size() const { return items_.size(); }
    /// Null past the end.
    Item* operator[](unsigned long position) { return position < size() ? items_[position] : nullptr; }
    const Item* operator[](unsigned long position) const { return position < size() ? items_[position] : nullptr; }
    /// For range-based loops over the item pointers.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    /// Take an item out without deleting it; null if there is none.
    Item* pop_front() { return erase(0); }
    Item* erase(unsigned long position) {
        Item* const item = (*this)[position];
        if (item) items_.erase(items_.begin() + static_cast<long>(position));
        return item;
    }

private:
    std::deque<Item*> items_;
    bool owner_;
};

}  // namespace zov

class ZOV_API ZOVCrlItemContainer : public zov::ItemContainer<ZOVCrlItem> {
public:
    using ItemContainer::ItemContainer;
};

class ZOV_API ZOVCertItemContainer : public zov::ItemContainer<ZOVCertItem> {
public:
    using ItemContainer::ItemContainer;
};

class ZOV_API ZOVKeyCertItemContainer : public zov::ItemContainer<ZOVKeyCertItem> {
public:
    using ItemContainer::ItemContainer;
};

class ZOV_API ZOVKeyCertReqItemContainer : public zov::ItemContainer<ZOVKeyCertReqItem> {
public:
    using ItemContainer::ItemContainer;
};

class ZOV_API ZOVKeyItemContainer : public zov::ItemContainer<ZOVKeyItem> {
public:
    using ItemContainer::ItemContainer;
};
