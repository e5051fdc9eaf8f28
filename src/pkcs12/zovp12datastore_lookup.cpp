// Reading from the PKCS #12 store: iterators, lookups, selections and counts.
#include <zov/pkcs12/zovp12datastore.h>

#include "pkcs12/views.h"
#include "store/itemkind.h"

#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>

using namespace zov::p12;
using zov::SearchField;
using zov::SearchKey;

namespace {

// Answers reads by way of the catalog, whose entries are described by listings: a certificate, a
// key, or both. list() gives the listings for one kind of item, matches() filters them and build()
// makes the item, so items are made afresh for the caller. Lookups and selections use the
// catalog's indexes where they can and otherwise go through the whole list. Iterators build their
// items when constructed, and the getNext methods hand out copies of these. CRL reads find
// nothing.
constexpr char kSource[] = "zovp12datastore";

// The item type is deduced from the container, so an iterator chooses what it lists by the type of
// its items_.
template <class Item>
void buildAll(Catalog& catalog, zov::ItemContainer<Item>& items) {
    for (const Listing& listing : list<Item>(catalog)) items.push_back(build<Item>(listing));
}

template <class Snapshot>
auto* copyOfNext(ZOVDataStore::Iterator& iterator) {
    // Each getNext method accepts only its own kind of iterator: a certificate iterator given to
    // getNextKeyItem() throws instead of being read as something else.
    auto* const snapshot = dynamic_cast<Snapshot*>(&iterator);
    if (!snapshot) {
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                  "Invalid argument: " + Snapshot::getClassName() + " expected.");
    }
    auto* const item = snapshot->next();
    // Copies the item with its own type, so the caller's copy outlives the iterator, which keeps
    // the original. Null means the walk is over.
    return item ? new auto(*item) : nullptr;
}

template <class Item>
bool matches(const SearchKey& key, const Listing& listing) {
    // Comes before any look at the value, since a search for all items needs none.
    if (key.field() == SearchField::All) return true;
    if (key.field() == SearchField::Label) {
        // An empty label finds nothing, not even an item whose own label is empty.
        return !key.value().empty() && labelOf<Item>(listing).compare(key.value()) == 0;
    }
    if constexpr (std::is_same_v<Item, ZOVKeyCertReqItem>) {
        ZOVASNCertificationRequestInfo info;
        // A request is searched by the request info read from its placeholder, not by the
        // certificate's search terms. The pointer is not tested, so a request's listing must have
        // a certificate.
        getRequestInfo(*listing.certificate, info);
        return key.matches(info);
    } else {
        // A key without a certificate has no subject, issuer or the like, so only a search for all
        // items or by label can find it.
        return listing.certificate && !key.value().empty() &&
               zov::asText(key.value().bytes()) == listing.certificate->searchTerm(key.field());
    }
}

template <class Item>
Item* buildFirst(Catalog& catalog, const SearchKey& key) {
    // Listing order decides between several matches, and only the one returned is built.
    for (const Listing& listing : list<Item>(catalog)) {
        if (matches<Item>(key, listing)) return build<Item>(listing).release();
    }
    return nullptr;
}

// Takes the listings ready made, so that a caller can look at them before it creates the search
// key.
template <class Item>
auto* buildMatches(const std::vector<Listing>& listings, const SearchKey& key) {
    // Held by a unique_ptr until the end, so the container is freed if build() throws halfway.
    auto items = std::make_unique<typename zov::ItemKind<Item>::Container>(ZOV_OWNER);
    for (const Listing& listing : listings) {
        if (matches<Item>(key, listing)) items->push_back(build<Item>(listing));
    }
    return items.release();
}

// As processCertificate() and processKeyCertificate(), for a certificate of the store.
std::unique_ptr<ZOVCertItem> certificateItemOf(Catalog& catalog, const Certificate& entry) {
    // A certificate with a key shows only as a pair, and a placeholder only as a request, so
    // neither gives a certificate item.
    if (entry.isPlaceholder || catalog.keyOf(entry.bag)) return nullptr;
    return build<ZOVCertItem>({&entry.bag, nullptr});
}

std::unique_ptr<ZOVKeyCertItem> pairItemOf(Catalog& catalog, const Certificate& entry) {
    // Skips the key search for a placeholder: even if its key is there, it is no pair.
    const Key* const key = entry.isPlaceholder ? nullptr : catalog.keyOf(entry.bag);
    return key ? build<ZOVKeyCertItem>({&entry.bag, key}) : nullptr;
}

bool findPosition(Catalog& catalog, const SearchKey& key, unsigned long& position) {
    const Certificate* const found = catalog.find(key);
    // Set on a miss too, to 0. Callers must go by the returned bool, not by the position.
    position = found ? catalog.positionOf(*found) : 0;
    return found != nullptr;
}

}  // namespace

// Iterators

ZOVP12DataStoreImpl::ZOVP12CertIterator::ZOVP12CertIterator(const ZOVP12DataStoreImpl& store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12CertIterator::ctor");
    // All items are built here and none later, so the walk needs nothing more from the store and
    // misses what is inserted afterwards.
    buildAll(store.catalog(), items_);
}

ZOVP12DataStoreImpl::ZOVP12KeyCertIterator::ZOVP12KeyCertIterator(const ZOVP12DataStoreImpl& store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12KeyCertIterator::ctor");
    buildAll(store.catalog(), items_);
}

ZOVP12DataStoreImpl::ZOVP12KeyCertReqItemIterator::ZOVP12KeyCertReqItemIterator(const ZOVP12DataStoreImpl& store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12KeyCertReqItemIterator::ctor");
    buildAll(store.catalog(), items_);
}

ZOVP12DataStoreImpl::ZOVP12KeyIterator::ZOVP12KeyIterator(const ZOVP12DataStoreImpl& store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12KeyIterator::ctor");
    // Callers rely on this walk to learn that some key, any key, does not open with the store's password.
    for (const auto& [order, key] : store.catalog().keys()) key.item();
    // Comes after the loop, so if a key fails there, the constructor ends before any item has been
    // built.
    buildAll(store.catalog(), items_);
}

ZOVDataStore::Iterator* ZOVP12DataStoreImpl::getCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getCertIterator");
    return new ZOVP12CertIterator(*this);
}

ZOVDataStore::Iterator* ZOVP12DataStoreImpl::getKeyCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getKeyCertIterator");
    return new ZOVP12KeyCertIterator(*this);
}

ZOVDataStore::Iterator* ZOVP12DataStoreImpl::getKeyCertReqIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getKeyCertReqIterator");
    return new ZOVP12KeyCertReqItemIterator(*this);
}

ZOVDataStore::Iterator* ZOVP12DataStoreImpl::getKeyIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getKeyIterator");
    return new ZOVP12KeyIterator(*this);
}

ZOVCertItem* ZOVP12DataStoreImpl::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getNextCertItem");
    // Reads nothing from the store, only from the iterator's snapshot.
    return copyOfNext<ZOVP12CertIterator>(iterator);
}

ZOVKeyCertItem* ZOVP12DataStoreImpl::getNextKeyCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getNextKeyCertItem");
    return copyOfNext<ZOVP12KeyCertIterator>(iterator);
}

ZOVKeyCertReqItem* ZOVP12DataStoreImpl::getNextKeyCertReqItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getNextKeyCertReqItem");
    return copyOfNext<ZOVP12KeyCertReqItemIterator>(iterator);
}

ZOVKeyItem* ZOVP12DataStoreImpl::getNextKeyItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getNextKeyItem");
    return copyOfNext<ZOVP12KeyIterator>(iterator);
}

// Lookups

bool ZOVP12DataStoreImpl::findCertIndexByLabel(const ZOVASNObject& key, unsigned long& position) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "findCertIndexByLabel");
    // The four methods of this group differ only in the index, which tells SearchKey what the key
    // stands for. Each writes position even when nothing is found.
    return findPosition(catalog(), SearchKey(CERT_INDEX_LABEL, key), position);
}

bool ZOVP12DataStoreImpl::findCertIndexBySignature(const ZOVASNObject& key, unsigned long& position) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "findCertIndexBySignature");
    return findPosition(catalog(), SearchKey(CERT_INDEX_SIGNATURE, key), position);
}

bool ZOVP12DataStoreImpl::findCertIndexByUnsignedCertificate(const ZOVASNObject& key, unsigned long& position) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "findCertIndexByUnsignedCertificate");
    return findPosition(catalog(), SearchKey(CERT_INDEX_UNSIGNED_CERTIFICATE, key), position);
}

bool ZOVP12DataStoreImpl::findCertIndexByIssuerAndSerialNumber(const ZOVASNObject& key, unsigned long& position) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "findCertIndexByIssuerAndSerialNumber");
    return findPosition(catalog(), SearchKey(CERT_INDEX_ISSUER_AND_SERIAL_NUMBER, key), position);
}

ZOVCertItem* ZOVP12DataStoreImpl::getCertItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getCertItem");
    const Certificate* const found = catalog().find(SearchKey(index, key));
    // Only the certificate find() gives is considered. If it belongs to a pair or is a
    // placeholder, the result is null, the same as for no match.
    return found ? certificateItemOf(catalog(), *found).release() : nullptr;
}

int ZOVP12DataStoreImpl::getKeyCertItem(KeyCertUniqueIndex index, const ZOVASNObject& key,
                                        std::unique_ptr<ZOVKeyCertItem>& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getKeyCertItem");
    const Certificate* const found = catalog().find(SearchKey(index, key));
    if (!found) return 0;
    // A certificate without a pair leaves item untouched but still returns 1: the result tells
    // that the certificate was found, not that an item was built.
    if (auto built = pairItemOf(catalog(), *found)) item = std::move(built);
    return 1;
}

ZOVCertItem* ZOVP12DataStoreImpl::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItem(CertUniqueIndex)");
    return getCertItem(index, key);
}

ZOVKeyCertItem* ZOVP12DataStoreImpl::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItem(KeyCertUniqueIndex)");
    std::unique_ptr<ZOVKeyCertItem> item;
    // The call has to stand first, as it fills item. If the label belongs to a lone certificate it
    // returns 1 with item still null, so null is returned and the scan below is not made.
    if (getKeyCertItem(index, key, item) || index != KEYCERT_INDEX_LABEL) return item.release();
    // The label may come from the key's name or from the subject.
    return buildFirst<ZOVKeyCertItem>(catalog(), SearchKey(index, key));
}

ZOVKeyCertReqItem* ZOVP12DataStoreImpl::getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItem(KeyCertReqUniqueIndex)");
    const SearchKey search(index, key);
    // Searches by anything but the label go through all requests in listing order.
    if (search.field() != SearchField::Label) return buildFirst<ZOVKeyCertReqItem>(catalog(), search);
    if (search.value().empty()) return nullptr;
    // Only the requests filed under the label, or whose label depends on their key, can have it.
    for (const Certificate* entry : catalog().requestsLike(search.value(), ZOVBuffer())) {
        // An entry that is no placeholder gets no key here, so the test below drops it along with
        // requests whose key is missing.
        const Key* const requestKey = entry->isPlaceholder ? catalog().keyOf(entry->bag) : nullptr;
        const Listing listing{&entry->bag, requestKey};
        // The candidates may carry another label, so each is compared before it is built.
        if (requestKey && matches<ZOVKeyCertReqItem>(search, listing))
            return build<ZOVKeyCertReqItem>(listing).release();
    }
    return nullptr;
}

ZOVKeyItem* ZOVP12DataStoreImpl::getItem(KeyUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItem(KeyUniqueIndex)");
    const SearchKey search(index, key);
    if (search.field() != SearchField::Label) return buildFirst<ZOVKeyItem>(catalog(), search);
    if (search.value().empty()) return nullptr;
    for (const Key* entry : catalog().keysLabelled(search.value())) {
        // Several keys can share a label, and one that has a certificate shows as part of a pair.
        // If the first key labelled "A" is paired and the second is alone, the second is returned.
        if (catalog().isAlone(*entry)) return build<ZOVKeyItem>({nullptr, entry}).release();
    }
    return nullptr;
}

// Selections and counts

ZOVCertItemContainer* ZOVP12DataStoreImpl::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItems(CertMultiIndex)");
    // Alone among the selections, this one refuses no index, and a wrong key only when there is an item to try it on.
    if (index < CERT_INDEX_ALL || index > CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO)
        return new ZOVCertItemContainer(ZOV_OWNER);
    // Within the range, an index that is neither for all nor for the subject name is tested as a
    // public key. A new index between the bounds would need a case of its own here.
    if (index == CERT_INDEX_ALL ||
        !SearchKey::fits(index == CERT_INDEX_SUBJECT_NAME ? SearchField::SubjectName : SearchField::PublicKey, key)) {
        const auto listings = list<ZOVCertItem>(catalog());
        // Must come before the SearchKey is made: with no items to show, a key of the wrong type
        // gives an empty container and is never examined.
        if (listings.empty()) return new ZOVCertItemContainer(ZOV_OWNER);
        return buildMatches<ZOVCertItem>(listings, SearchKey(index, key));
    }
    // The subject and the public key are indexed, and only the certificates that have them are looked at.
    const SearchKey search(index, key);
    auto items = std::make_unique<ZOVCertItemContainer>(ZOV_OWNER);
    for (const Certificate* entry : catalog().certificatesWith(search)) {
        // The index also returns certificates that show as pairs or requests; this leaves them
        // out.
        if (catalog().showsAlone(*entry)) items->push_back(build<ZOVCertItem>({&entry->bag, nullptr}));
    }
    return items.release();
}

ZOVKeyCertItemContainer* ZOVP12DataStoreImpl::getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItems(KeyCertMultiIndex)");
    // Made before the store is looked at, so a key that SearchKey refuses is refused even when
    // there are no pairs.
    const SearchKey search(index, key);
    // Only these two fields go through certificatesWith(); the others, the search for all pairs
    // included, filter the full list.
    if (search.field() != SearchField::SubjectName && search.field() != SearchField::PublicKey) {
        return buildMatches<ZOVKeyCertItem>(list<ZOVKeyCertItem>(catalog()), search);
    }
    // The subject and the public key are indexed; of the certificates that have them, those that show as a pair.
    auto items = std::make_unique<ZOVKeyCertItemContainer>(ZOV_OWNER);
    for (const Certificate* entry : catalog().certificatesWith(search)) {
        // Finds the key and tests for a pair in one step: null means the certificate does not show
        // as one.
        if (const Key* pairedKey = catalog().pairedKeyOf(*entry))
            items->push_back(build<ZOVKeyCertItem>({&entry->bag, pairedKey}));
    }
    return items.release();
}

ZOVKeyCertReqItemContainer* ZOVP12DataStoreImpl::getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItems(KeyCertReqMultiIndex)");
    // Requests take no shortcut through an index: the full list is filtered, whatever the field.
    return buildMatches<ZOVKeyCertReqItem>(list<ZOVKeyCertReqItem>(catalog()), SearchKey(index, key));
}

ZOVKeyItemContainer* ZOVP12DataStoreImpl::getItems(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItems(KeyMultiIndex)");
    return zov::selectItems<ZOVKeyItem>(*this, SearchKey(index, key)).release();
}

unsigned long ZOVP12DataStoreImpl::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItemCount(CertMultiIndex)");
    // The index type picks the overload and goes on to countItems() with the store, so the same
    // call serves all four kinds.
    return zov::countItems(*this, index, key);
}

unsigned long ZOVP12DataStoreImpl::getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItemCount(KeyCertMultiIndex)");
    return zov::countItems(*this, index, key);
}

unsigned long ZOVP12DataStoreImpl::getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItemCount(KeyCertReqMultiIndex)");
    return zov::countItems(*this, index, key);
}

unsigned long ZOVP12DataStoreImpl::getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItemCount(KeyMultiIndex)");
    return zov::countItems(*this, index, key);
}

// The store shows no CRLs.

ZOVDataStore::Iterator* ZOVP12DataStoreImpl::getCrlIterator() const { return new Iterator; }
// Ends the walk at once and ignores the iterator, so a wrong kind does not throw here as it does
// in copyOfNext().
ZOVCrlItem* ZOVP12DataStoreImpl::getNextCrlItem(Iterator&) const { return nullptr; }
ZOVCrlItem* ZOVP12DataStoreImpl::getItem(CrlUniqueIndex, const ZOVASNObject&) const { return nullptr; }
unsigned long ZOVP12DataStoreImpl::getItemCount(CrlMultiIndex, const ZOVASNObject&) const { return 0; }

ZOVCrlItemContainer* ZOVP12DataStoreImpl::getItems(CrlMultiIndex, const ZOVASNObject&) const {
    // Empty but not null, so callers can loop over it and delete it as they would any other
    // selection.
    return new ZOVCrlItemContainer(ZOV_OWNER);
}
