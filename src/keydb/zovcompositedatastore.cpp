// The composite store: membership, lookups and changes.
#include <zov/keydb/zovcompositedatastore.h>

#include "store/itemkind.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/runtime/zovdiagnostics.h>

#include <optional>
#include <tuple>

using zov::owned;

namespace {

constexpr char kSource[] = "src/zovcompositedatastore";

using Member = std::unique_ptr<ZOVDataStore>;

Member duplicateOf(const ZOVDataStore* store) { return owned(store ? store->duplicate() : nullptr); }

/// Whether `test` holds for the store or for one nested in it.
template <class Test>
bool anyWithin(const ZOVDataStore* store, const Test& test) {
    if (!store) return false;
    if (test(store)) return true;
    const auto* composite = dynamic_cast<const ZOVCompositeDataStore*>(store);
    return composite && (anyWithin(composite->get_child(0), test) || anyWithin(composite->get_child(1), test));
}

/// A store with two owners would be deleted twice, and one that owns itself would be searched for ever.
void refuseOverlap(const ZOVDataStore* one, const ZOVDataStore* other) {
    const auto isInOther = [&](const ZOVDataStore* store) {
        return anyWithin(other, [&](const ZOVDataStore* candidate) { return candidate == store; });
    };
    if (anyWithin(one, isInOther)) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "cant adopt a store twice");
}

/// What becomes of a member's ZOVException during a change.
enum class OnFailure {
    kThrow,
    kForgiveSecondary,  ///< As kThrow, but only traced if the primary has made the change.
    kDrop,
    kTraceLast,  ///< As kDrop, but the last one is traced if no member has made the change.
};
using enum OnFailure;

/// The members that are there, primary first, and the ways to combine their answers.
class Members {
public:
    explicit Members(const ZOVCompositeDataStore& store) : stores_{store.get_child(0), store.get_child(1)} {}

    ZOVDataStore* const* begin() const { return stores_; }
    ZOVDataStore* const* end() const { return stores_ + (stores_[0] ? 1 : 0) + (stores_[1] ? 1 : 0); }

    template <class Index>
    zov::IndexItem<Index>* first(Index index, const ZOVASNObject& key) const {
        for (const ZOVDataStore* member : *this) {
            if (auto* item = member->getItem(index, key)) return item;
        }
        return nullptr;
    }

    template <class Index>
    zov::IndexContainer<Index>* merged(Index index, const ZOVASNObject& key) const {
        auto all = std::make_unique<zov::IndexContainer<Index>>(ZOV_OWNER);
        for (const ZOVDataStore* member : *this) {
            const auto items = owned(member->getItems(index, key));
            if (!items) continue;
            // A member's container need not own its items. A copy shares their buffers.
            for (const auto* item : *items) all->push_back(std::make_unique<zov::IndexItem<Index>>(*item));
        }
        return all.release();
    }

    template <class Index>
    unsigned long count(Index index, const ZOVASNObject& key) const {
        unsigned long sum = 0;
        for (const ZOVDataStore* member : *this) sum += member->getItemCount(index, key);
        return sum;
    }

    template <class Item>
    int insert(OnFailure rule, const Item& item) const {
        return change(rule, [&](ZOVDataStore& member) { return member.insertItem(item); });
    }
    template <class Old, class New>
    int update(OnFailure rule, const Old& oldItem, const New& newItem) const {
        return change(rule, [&](ZOVDataStore& member) { return member.updateItem(oldItem, newItem); });
    }
    template <class Item>
    int erase(OnFailure rule, const Item& item) const {
        return change(rule, [&](ZOVDataStore& member) { return member.deleteItem(item); });
    }

private:
    template <class Apply>
    int change(OnFailure rule, Apply apply) const {
        int result = 0;
        std::optional<ZOVException> lastFailure;
        for (ZOVDataStore* member : *this) {
            try {
                result += apply(*member);
            } catch (const ZOVException& failure) {
                if (rule == kThrow || (rule == kForgiveSecondary && result == 0)) throw;
                if (rule == kForgiveSecondary) {
                    ZOV_TRACE_EXCEPTION(ZOVTrace::DB, failure);
                    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "ignore fails on secondary");
                }
                if (rule == kTraceLast) lastFailure = failure;
            }
        }
        if (result == 0 && lastFailure) ZOV_TRACE_EXCEPTION(ZOVTrace::DB, *lastFailure);
        return result;
    }

    ZOVDataStore* stores_[2];
};

}  // namespace

ZOVCompositeDataStore::ZOVCompositeDataStore(ZOVDataStore* primary, ZOVDataStore* secondary, bool adopt) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::ctor(pri, sec)");
    if (adopt) {
        refuseOverlap(primary, secondary);
    } else {
        hold(primary_, duplicateOf(primary).release());
        hold(secondary_, duplicateOf(secondary).release());
    }
    if (const ZOVDataStore* first = primary ? primary : secondary) {
        ZOVDataStore::setAlgorithmFactory(first->getAlgorithmFactory()->duplicate());
    }
    // Last, so that a failure leaves both stores with the caller.
    if (adopt) {
        hold(primary_, primary);
        hold(secondary_, secondary);
    }
}

// NOLINTNEXTLINE(bugprone-copy-constructor-init): a copy does not take the factory.
ZOVCompositeDataStore::ZOVCompositeDataStore(const ZOVCompositeDataStore& other) : ZOVDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::ctor(const ZOVCompositeDataStore& rhs)");
    hold(primary_, duplicateOf(other.primary_.get()).release());
    hold(secondary_, duplicateOf(other.secondary_.get()).release());
}

ZOVCompositeDataStore::~ZOVCompositeDataStore() = default;

ZOVDataStore* ZOVCompositeDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::duplicate(void) const");
    return new ZOVCompositeDataStore(primary_.get(), secondary_.get(), false);
}

// Membership

void ZOVCompositeDataStore::hold(Member& place, ZOVDataStore* store) {
    place.reset(store);
    if (auto* const nested = dynamic_cast<ZOVCompositeDataStore*>(store)) nested->parent_ = this;
}

ZOVDataStore* ZOVCompositeDataStore::release(Member& place) {
    if (auto* const nested = dynamic_cast<ZOVCompositeDataStore*>(place.get())) nested->parent_ = nullptr;
    return place.release();
}

unsigned int ZOVCompositeDataStore::get_child_count() const { return (primary_ ? 1 : 0) + (secondary_ ? 1 : 0); }

ZOVDataStore* ZOVCompositeDataStore::get_child(unsigned int index) const {
    if (index > 1) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "underflow");
    if (index == 0) return primary_ ? primary_.get() : secondary_.get();
    return primary_ ? secondary_.get() : nullptr;
}

void ZOVCompositeDataStore::add(ZOVDataStore* store, bool adopt) {
    if (!store) return;
    if (store == this) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "cant add self");
    if (!adopt) return add(store);

    const ZOVCompositeDataStore* outermost = this;
    while (outermost->parent_) outermost = outermost->parent_;
    refuseOverlap(store, outermost);
    if (!primary_) {
        hold(primary_, store);
    } else if (!secondary_) {
        hold(secondary_, store);
    } else {
        // The old secondary moves only once nothing can fail any more.
        auto nested = std::make_unique<ZOVCompositeDataStore>(store, nullptr, true);
        nested->hold(nested->secondary_, release(secondary_));
        hold(secondary_, nested.release());
    }
}

void ZOVCompositeDataStore::add(const ZOVDataStore* store) {
    Member copy = duplicateOf(store);
    add(copy.get(), true);
    std::ignore = copy.release();
}

ZOVDataStore* ZOVCompositeDataStore::remove_dont_delete(const ZOVDataStore* store) {
    if (!store) return nullptr;
    if (store == primary_.get()) return release(primary_);
    if (store == secondary_.get()) return release(secondary_);
    if (!secondary_) return nullptr;

    auto* const nested = dynamic_cast<ZOVCompositeDataStore*>(secondary_.get());
    if (!nested || !nested->isKindOf(getClassName())) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "not my ds");
    ZOVDataStore* const removed = nested->remove_dont_delete(store);
    if (!nested->get_child(1)) hold(secondary_, nested->remove_dont_delete(nested->get_child(0)));
    return removed;
}

void ZOVCompositeDataStore::remove(const ZOVDataStore* store) { delete remove_dont_delete(store); }

// Queries, login and password

bool ZOVCompositeDataStore::isReadOnly() const {
    return (!primary_ || primary_->isReadOnly()) && (!secondary_ || secondary_->isReadOnly());
}

bool ZOVCompositeDataStore::isEmpty() const {
    return (!primary_ || primary_->isEmpty()) && (!secondary_ || secondary_->isEmpty());
}

bool ZOVCompositeDataStore::isLoginRequired() const {
    return (primary_ && primary_->isLoginRequired()) || (secondary_ && secondary_->isLoginRequired());
}

void ZOVCompositeDataStore::login(const ZOVPasswordEncryptor& password) {
    if (primary_) primary_->login(password);
}

void ZOVCompositeDataStore::logout() {
    if (primary_) primary_->logout();
}

void ZOVCompositeDataStore::setPassword(const ZOVPasswordEncryptor& oldPassword,
                                        const ZOVPasswordEncryptor& newPassword) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::setPassword()");
    for (ZOVDataStore* member : Members(*this)) member->setPassword(oldPassword, newPassword);
}

ZOVString ZOVCompositeDataStore::getLabel() const { return primary_ ? primary_->getLabel() : ZOVString(); }

// Lookups

ZOVCrlItem* ZOVCompositeDataStore::getItem(CrlUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItem(CrlUniqueIndex, const ZOVASNObject&)");
    return Members(*this).first(index, key);
}

ZOVCertItem* ZOVCompositeDataStore::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItem(CertUniqueIndex, const ZOVASNObject&)");
    return Members(*this).first(index, key);
}

ZOVKeyCertItem* ZOVCompositeDataStore::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItem(KeyCertUniqueIndex, const ZOVASNObject&)");
    return Members(*this).first(index, key);
}

ZOVKeyCertReqItem* ZOVCompositeDataStore::getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItem(KeyCertUniqueIndex, const ZOVASNObject&)");
    return Members(*this).first(index, key);
}

ZOVKeyItem* ZOVCompositeDataStore::getItem(KeyUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItem(KeyUniqueIndex, const ZOVASNObject&)");
    return Members(*this).first(index, key);
}

ZOVCrlItemContainer* ZOVCompositeDataStore::getItems(CrlMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItems(CrlMultiIndex, const ZOVASNObject&)");
    return Members(*this).merged(index, key);
}

ZOVCertItemContainer* ZOVCompositeDataStore::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItems(CertMultiIndex, const ZOVASNObject&)");
    return Members(*this).merged(index, key);
}

ZOVKeyCertItemContainer* ZOVCompositeDataStore::getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItems(KeyCertMultiIndex, const ZOVASNObject&)");
    return Members(*this).merged(index, key);
}

ZOVKeyCertReqItemContainer* ZOVCompositeDataStore::getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItems(KeyCertReqMultiIndex, const ZOVASNObject&)");
    return Members(*this).merged(index, key);
}

ZOVKeyItemContainer* ZOVCompositeDataStore::getItems(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItems(KeyMultiIndex, const ZOVASNObject&)");
    return Members(*this).merged(index, key);
}

unsigned long ZOVCompositeDataStore::getItemCount(CrlMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItemCount(CrlMultiIndex,ZOVASNObject&)");
    return Members(*this).count(index, key);
}

unsigned long ZOVCompositeDataStore::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItemCount(CertMultiIndex,ZOVASNObject&)");
    return Members(*this).count(index, key);
}

unsigned long ZOVCompositeDataStore::getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItemCount(KeyCertMultiIndex,ZOVASNObject&)");
    return Members(*this).count(index, key);
}

unsigned long ZOVCompositeDataStore::getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItemCount(by KeyCertReqMultiIndex)");
    return Members(*this).count(index, key);
}

unsigned long ZOVCompositeDataStore::getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::getItemCount(KeyMultiIndex,ZOVASNObject&)");
    return Members(*this).count(index, key);
}

// Changes

int ZOVCompositeDataStore::insertItem(const ZOVStoreItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem(ZOVStoreItem&)");
    return Members(*this).insert(kTraceLast, item);
}

int ZOVCompositeDataStore::insertItem(const ZOVCrlItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem(ZOVCrlItem&)");
    return Members(*this).insert(kThrow, item);
}

int ZOVCompositeDataStore::insertItem(const ZOVCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem(ZOVCertItem&)");
    return Members(*this).insert(kThrow, item);
}

int ZOVCompositeDataStore::insertItem(const ZOVKeyCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem(ZOVKeyCertItem&)");
    return Members(*this).insert(kForgiveSecondary, item);
}

int ZOVCompositeDataStore::insertItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem");
    return Members(*this).insert(kForgiveSecondary, item);
}

int ZOVCompositeDataStore::insertItem(const ZOVKeyItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::insertItem(ZOVKeyItem&)");
    return Members(*this).insert(kForgiveSecondary, item);
}

int ZOVCompositeDataStore::updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVCrlItem&, ZOVCrlItem&)");
    return Members(*this).update(kThrow, oldItem, newItem);
}

int ZOVCompositeDataStore::updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVCertItem&, ZOVCertItem&)");
    return Members(*this).update(kThrow, oldItem, newItem);
}

int ZOVCompositeDataStore::updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVKeyCertItem&, ZOVKeyCertItem&)");
    return Members(*this).update(kForgiveSecondary, oldItem, newItem);
}

int ZOVCompositeDataStore::updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVKeyCertReqItem&, ZOVKeyCertReqItem&)");
    return Members(*this).update(kDrop, oldItem, newItem);
}

int ZOVCompositeDataStore::updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVKeyCertReqItem&, ZOVCertItem&)");
    return Members(*this).update(kDrop, request, certificate);
}

int ZOVCompositeDataStore::updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::updateItem(ZOVKeyItem&, ZOVKeyItem&)");
    return Members(*this).update(kForgiveSecondary, oldItem, newItem);
}

int ZOVCompositeDataStore::deleteItem(const ZOVCrlItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::deleteItem(ZOVCrlItem&)");
    return Members(*this).erase(kThrow, item);
}

int ZOVCompositeDataStore::deleteItem(const ZOVCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::deleteItem(ZOVCertItem&)");
    return Members(*this).erase(kThrow, item);
}

int ZOVCompositeDataStore::deleteItem(const ZOVKeyCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::deleteItem(ZOVKeyCertItem&)");
    return Members(*this).erase(kForgiveSecondary, item);
}

int ZOVCompositeDataStore::deleteItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::deleteItem(ZOVKeyCertReqItem)");
    return Members(*this).erase(kDrop, item);
}

int ZOVCompositeDataStore::deleteItem(const ZOVKeyItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCompositeDataStore::deleteItem(ZOVKeyItem&)");
    return Members(*this).erase(kForgiveSecondary, item);
}
