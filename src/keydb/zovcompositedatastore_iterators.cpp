// The composite store's iterators.
#include <zov/keydb/zovcompositedatastore.h>

#include "store/itemkind.h"

#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kSource[] = "src/zovcompositedatastore";
constexpr char kInvalidArgument[] = "Invalid argument";

using Composite = ZOVCompositeDataStore;

template <class Expected>
auto* advance(ZOVDataStore::Iterator& iterator, const char* complaint) {
    auto* const chain = dynamic_cast<Expected*>(&iterator);
    if (!chain) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, complaint);
    return chain->next();
}

}  // namespace

template <class Item>
Composite::Chain<Item>::Chain(const Composite* store, const char* traceName) : store_(store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, traceName);
    if (!store) {
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "The supplied datastore was not initialized. Iterator empty!");
        return;
    }
    if (store->primary_) primary_ = zov::ItemKind<Item>::iterator(*store->primary_);
    if (store->secondary_) secondary_ = zov::ItemKind<Item>::iterator(*store->secondary_);
}

template <class Item>
Item* Composite::Chain<Item>::next() {
    if (!store_) return nullptr;
    // A member that came after this iterator was made has no iterator of its own.
    const auto step = [](const ZOVDataStore* member, Iterator* position) {
        return member && position ? zov::ItemKind<Item>::next(*member, *position).release() : nullptr;
    };
    // No position is kept here, since an exhausted member goes on answering null.
    Item* const item = step(store_->primary_.get(), primary_.get());
    return item ? item : step(store_->secondary_.get(), secondary_.get());
}

template class Composite::Chain<ZOVCrlItem>;
template class Composite::Chain<ZOVCertItem>;
template class Composite::Chain<ZOVKeyCertItem>;
template class Composite::Chain<ZOVKeyCertReqItem>;
template class Composite::Chain<ZOVKeyItem>;

Composite::ZOVCompositeCrlItemIterator::ZOVCompositeCrlItemIterator(const Composite* store)
    : Chain(store, "ZOVCompositeCrlItemIterator::ctor") {}

Composite::ZOVCompositeCertIterator::ZOVCompositeCertIterator(const Composite* store)
    : Chain(store, "ZOVCompositeCertIterator::ctor") {}

Composite::ZOVCompositeKeyCertIterator::ZOVCompositeKeyCertIterator(const Composite* store)
    : Chain(store, "ZOVCompositeKeyCertIterator::ctor") {}

Composite::ZOVCompositeKeyCertReqItemIterator::ZOVCompositeKeyCertReqItemIterator(const Composite* store)
    : Chain(store, "ZOVCompositeKeyCertReqItemIterator() ctor") {}

Composite::ZOVCompositeKeyIterator::ZOVCompositeKeyIterator(const Composite* store)
    : Chain(store, "ZOVCompositeKeyIterator::ctor") {
    if (!store) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, kInvalidArgument);
}

ZOVDataStore::Iterator* Composite::getCrlIterator() const { return new ZOVCompositeCrlItemIterator(this); }

ZOVDataStore::Iterator* Composite::getCertIterator() const { return new ZOVCompositeCertIterator(this); }

ZOVDataStore::Iterator* Composite::getKeyCertIterator() const { return new ZOVCompositeKeyCertIterator(this); }

ZOVDataStore::Iterator* Composite::getKeyCertReqIterator() const {
    return new ZOVCompositeKeyCertReqItemIterator(this);
}

ZOVDataStore::Iterator* Composite::getKeyIterator() const { return new ZOVCompositeKeyIterator(this); }

ZOVCrlItem* Composite::getNextCrlItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getNextCrlItem(Iterator&)");
    return advance<ZOVCompositeCrlItemIterator>(iterator, kInvalidArgument);
}

ZOVCertItem* Composite::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getNextCertItem(Iterator&)");
    return advance<ZOVCompositeCertIterator>(iterator, "Invalid argument: ZOVCompositeCertIterator expected.");
}

ZOVKeyCertItem* Composite::getNextKeyCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getNextKeyCertItem(Iterator&)");
    return advance<ZOVCompositeKeyCertIterator>(iterator, kInvalidArgument);
}

ZOVKeyCertReqItem* Composite::getNextKeyCertReqItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getNextKeyCertReqItem");
    return advance<ZOVCompositeKeyCertReqItemIterator>(iterator, "Invalid argument: ZOVCompositeDataStore expected.");
}

ZOVKeyItem* Composite::getNextKeyItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getNextKeyItem(Iterator&)");
    return advance<ZOVCompositeKeyIterator>(iterator, kInvalidArgument);
}
