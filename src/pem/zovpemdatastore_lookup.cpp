// Iterating and searching a PEM store. The searches go through the virtual iteration, which a subclass may replace;
// for the store's own iteration, an index answers those by subject.
#include <zov/pem/zovpemdatastore.h>

#include "pem/certindex.h"
#include "store/itemkind.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pem/zovp7datastore.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

#include <algorithm>

using zov::SearchKey;

namespace {

constexpr char kSource[] = "zovpemdatastore";

constexpr char kLabelExpected[] = "getItem by CERT_INDEX_LABEL expects ZOVASNUTF8String";

// isKindOf would not do: the PKCS #7 store's iterator denies its base.
ZOVPemDataStore::ZOVPemIterator& ownIterator(ZOVDataStore::Iterator& iterator) {
    // A pointer cast gives null for a foreign iterator where a reference cast would throw
    // std::bad_cast, so a foreign iterator and one without a store end in the same ZOVException.
    // The plain Iterator from getKeyCertReqIterator is refused here too.
    auto* const own = dynamic_cast<ZOVPemDataStore::ZOVPemIterator*>(&iterator);
    if (!own || !own->store) {
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "Invalid argument: ZOVPemIterator expected.");
    }
    return *own;
}

// Only these two hand out the list of certificates as it is, which is what the index mirrors.
bool iteratesOwnCertificates(const ZOVPemDataStore& store) {
    // typeid compares the exact dynamic type, so a class derived from either of these fails the
    // test even if it overrides nothing, and its searches take the virtual iteration.
    return typeid(store) == typeid(ZOVPemDataStore) || typeid(store) == typeid(ZOVP7DataStore);
}

// Shared by the getNext methods, with `list` choosing the container. The items come from the store
// that the iterator was made for, whichever store the call is made on. The caller owns the copy.
template <class Item, class List>
Item* copyNext(ZOVDataStore::Iterator& iterator, List ZOVPemDataStore::*list) {
    ZOVPemDataStore::ZOVPemIterator& own = ownIterator(iterator);
    const List& items = own.store->*list;
    // The position is an index checked against the current size at each call, so items appended
    // during an iteration are still reached. With two items, the calls at positions 0 and 1 give
    // copies, and the third gives null and leaves the position at 2.
    return own.position < items.size() ? new Item(*items[own.position++]) : nullptr;
}

}  // namespace

// The iterator keeps a pointer to this store, so it must not be used after the store is gone. The
// caller deletes it.
ZOVDataStore::Iterator* ZOVPemDataStore::getCrlIterator() const { return new ZOVPemCrlIterator(this); }

ZOVDataStore::Iterator* ZOVPemDataStore::getCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getCertIterator()");
    return new ZOVPemCertIterator(this);
}

ZOVDataStore::Iterator* ZOVPemDataStore::getKeyCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getKeyCertIterator()");
    return new ZOVPemKeyCertIterator(this);
}

ZOVDataStore::Iterator* ZOVPemDataStore::getKeyCertReqIterator() const { return new Iterator; }

ZOVDataStore::Iterator* ZOVPemDataStore::getKeyIterator() const { return new ZOVPemKeyIterator(this); }

ZOVCrlItem* ZOVPemDataStore::getNextCrlItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getNextCrlItem(Iterator&)");
    return copyNext<ZOVCrlItem>(iterator, &ZOVPemDataStore::crlItems_);
}

ZOVCertItem* ZOVPemDataStore::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getNextCertItem(Iterator&)");
    return copyNext<ZOVCertItem>(iterator, &ZOVPemDataStore::certItems_);
}

ZOVKeyCertItem* ZOVPemDataStore::getNextKeyCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getNextKeyCertItem(Iterator&)");
    return copyNext<ZOVKeyCertItem>(iterator, &ZOVPemDataStore::keyCertItems_);
}

// The iterator is not looked at, since getKeyCertReqIterator gives one that ownIterator would
// refuse. A loop over these items ends at its first call.
ZOVKeyCertReqItem* ZOVPemDataStore::getNextKeyCertReqItem(Iterator&) const { return nullptr; }

ZOVKeyItem* ZOVPemDataStore::getNextKeyItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getNextKeyItem(Iterator&)");
    return copyNext<ZOVKeyItem>(iterator, &ZOVPemDataStore::keyItems_);
}

ZOVCrlItem* ZOVPemDataStore::getItem(CrlUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItem(CrlUniqueIndex)");
    // Any other index throws, so a caller can tell an unsupported search from one that found
    // nothing.
    if (index != CRL_INDEX_LABEL) {
        ZOV_THROW(ZOVException, ZOV_ERR_NOT_SUPPORTED, "Unable to reference datastore by supplied index");
    }
    return zov::findItem<ZOVCrlItem>(*this, SearchKey(index, key)).release();
}

ZOVCertItem* ZOVPemDataStore::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItem(CertUniqueIndex)");
    auto item = zov::findItem<ZOVCertItem>(*this, SearchKey(index, key));
    // The trusted flag is set by this lookup only: neither getNextCertItem nor the indexed path of
    // getItems sets it. The search may have found nothing, hence the test.
    if (item) item->setTrusted(true);
    return item.release();
}

// The cast holds only while the two enumerations agree, so a value added to or moved in one must
// be matched in the other. It affects how the key is read, not what is searched: findItem still
// goes through the pairs.
ZOVKeyCertItem* ZOVPemDataStore::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItem(KeyCertUniqueIndex)");
    // The indexes of pairs have the values of those of certificates, and here all but one have their texts too.
    const SearchKey search =
        index == KEYCERT_INDEX_SIGNATURE ? SearchKey(index, key) : SearchKey(static_cast<CertUniqueIndex>(index), key);
    return zov::findItem<ZOVKeyCertItem>(*this, search).release();
}

ZOVKeyCertReqItem* ZOVPemDataStore::getItem(KeyCertReqUniqueIndex, const ZOVASNObject&) const { return nullptr; }

ZOVKeyItem* ZOVPemDataStore::getItem(KeyUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItem(KeyUniqueIndex)");
    return zov::findItem<ZOVKeyItem>(*this, SearchKey(index, key, kLabelExpected)).release();
}

ZOVCrlItemContainer* ZOVPemDataStore::getItems(CrlMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItems(CrlMultiIndex)");
    return zov::selectItems<ZOVCrlItem>(*this, SearchKey(index, key)).release();
}

// The index answers only if the search is by subject, the iteration is the store's own and the
// index is usable for the present number of certificates. If one of these fails, selectItems does
// the search.
ZOVCertItemContainer* ZOVPemDataStore::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItems(CertMultiIndex)");
    const SearchKey search(index, key);
    if (search.field() != zov::SearchField::SubjectName || !iteratesOwnCertificates(*this) ||
        !certIndex_->isUsable(certItems_.size())) {
        return zov::selectItems<ZOVCertItem>(*this, search).release();
    }
    auto found = std::make_unique<ZOVCertItemContainer>(ZOV_OWNER);
    // A key without a value matches nothing.
    if (!search.value().empty()) {
        // The index gives positions in certItems_, not items, so the list and the index have to
        // change together. For positions 0 and 3, the result holds copies of certItems_[0] and
        // certItems_[3], and changes to the container leave the store's list as it is.
        for (const unsigned long at : certIndex_->withSubject(search.value())) {
            found->push_back(std::make_unique<ZOVCertItem>(*certItems_[at]));
        }
    }
    // A search without a match gives an empty container, where getItem gives null.
    return found.release();
}

ZOVKeyCertItemContainer* ZOVPemDataStore::getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItems(KeyCertMultiIndex)");
    return zov::selectItems<ZOVKeyCertItem>(*this, SearchKey(index, key)).release();
}

// Empty rather than null, so that callers can treat it like any other search without a match. No
// index or key is refused.
ZOVKeyCertReqItemContainer* ZOVPemDataStore::getItems(KeyCertReqMultiIndex, const ZOVASNObject&) const {
    return new ZOVKeyCertReqItemContainer;
}

ZOVKeyItemContainer* ZOVPemDataStore::getItems(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItems(KeyMultiIndex)");
    return zov::selectItems<ZOVKeyItem>(*this, SearchKey(index, key)).release();
}

unsigned long ZOVPemDataStore::getItemCount(CrlMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItemCount(CrlMultiIndex)");
    return zov::countItems(*this, index, key);
}

unsigned long ZOVPemDataStore::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItemCount(CertMultiIndex)");
    return zov::countItems(*this, index, key);
}

unsigned long ZOVPemDataStore::getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItemCount(KeyCertMultiIndex)");
    return zov::countItems(*this, index, key);
}

unsigned long ZOVPemDataStore::getItemCount(KeyCertReqMultiIndex, const ZOVASNObject&) const { return 0; }

unsigned long ZOVPemDataStore::getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::getItemCount(KeyMultiIndex)");
    return zov::countItems(*this, index, key);
}

// Reads certItems_ directly and not through the virtual iteration, so the index may serve here
// whatever the type of the store.
bool ZOVPemDataStore::contains(const ZOVCertItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::contains(const ZOVCertItem&)");
    // With an empty list the answer comes before the item is examined, so even an item without a
    // certificate gives false here.
    if (certItems_.size() == 0) return false;
    // An item without a certificate throws at the first use of `wanted`.
    const ZOVSharedPtr<ZOVASNx509Certificate> wanted = item.getCertificate();
    // One certificate may have been read in two encodings, so the bytes alone do not tell.
    const auto holds = [&](const ZOVCertItem* held) {
        ZOVASNx509Certificate certificate;
        held->getCertificate(certificate);
        // The signatures go first because they differ between most certificates, which spares the
        // comparison of the whole. Equal signatures alone do not settle it, so both must match.
        return ZOVASNObject::compare(wanted->signatureValue, certificate.signatureValue) == 0 &&
               ZOVASNObject::compare(*wanted, certificate) == 0;
    };
    // The scan applies the same test to every item, so it gives the same answer as the index but
    // decodes certificates until one matches.
    if (!certIndex_->isUsable(certItems_.size())) return std::any_of(certItems_.begin(), certItems_.end(), holds);
    // Equal signatures have equal DER; one that cannot be written equals none.
    ZOVASNBuffer signature;
    if (wanted->signatureValue.write(signature) != 0) return false;
    // These positions are only candidates, and `holds` still decides. If the index names 2 and 5
    // in a list of 1000, at most two certificates are decoded.
    const std::vector<unsigned long> candidates = certIndex_->maySignLike(ZOVBuffer(std::move(signature)));
    return std::any_of(candidates.begin(), candidates.end(), [&](unsigned long at) { return holds(certItems_[at]); });
}
