// The front that lets threads share a PKCS #12 store.
#include <zov/pkcs12/zovp12datastore.h>

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Puts one mutex in front of a ZOVP12DataStoreImpl and passes calls on to it. Nearly each method
// is a single statement that starts with locked(), whose temporary takes the mutex, forwards the
// call and lets go once the result has been made. The lock spans one call, so a caller that needs
// two calls to agree gets no help from it. isReadOnly() and isLoginRequired() answer without the
// mutex.
constexpr char kSource[] = "zovp12datastore";

}  // namespace

/// A temporary through which the store is called, so that the mutex is held to the end of that statement.
class ZOVP12DataStore::Locked {
public:
    Locked(ZOVMutex& mutex, ZOVDataStore& store) : lock_(mutex), store_(store) {}
    // Hands out the base type, so overloads are resolved among those ZOVDataStore declares, and an
    // implementation method missing from that interface can't be reached this way.
    ZOVDataStore* operator->() const { return &store_; }

private:
    // Lives as long as the temporary. In a return statement the result is built before temporaries
    // are destroyed, so even a value returned by copy is complete before the mutex is free.
    zov::MutexLock lock_;
    ZOVDataStore& store_;
};

// The braces construct the result in place, so the lock is neither copied nor moved. An explicit
// constructor would stop this from compiling.
ZOVP12DataStore::Locked ZOVP12DataStore::locked() const { return {mutex_, *impl_}; }

ZOVP12DataStore::ZOVP12DataStore(std::unique_ptr<ZOVP12DataStoreImpl> store) : impl_(std::move(store)) {
    // The other methods dereference impl_ without a test, so a null store has to be refused here.
    if (!impl_) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
}

// Takes ownership of the raw pointer before anything can throw, then delegates. A null pointer
// becomes an empty unique_ptr and ends in the same exception.
ZOVP12DataStore::ZOVP12DataStore(ZOVP12DataStoreImpl* store)
    : ZOVP12DataStore(std::unique_ptr<ZOVP12DataStoreImpl>(store)) {}

ZOVP12DataStore::~ZOVP12DataStore() = default;

ZOVDataStore* ZOVP12DataStore::duplicate() const {
    // The mutex is held only while the inner store copies itself. The cast relies on that copy
    // being a ZOVP12DataStoreImpl again, as the interface returns the base type.
    std::unique_ptr<ZOVP12DataStoreImpl> copy(static_cast<ZOVP12DataStoreImpl*>(locked()->duplicate()));
    // The copy gets a front of its own, which the caller owns. Until that front exists, the
    // unique_ptr frees the copy if anything throws.
    return new ZOVP12DataStore(std::move(copy));
}

// It reads nothing that changes, so it need not wait for a commit.
bool ZOVP12DataStore::isReadOnly() const { return impl_->isReadOnly(); }
bool ZOVP12DataStore::isEmpty() const { return locked()->isEmpty(); }

// The iterators for certificates, pairs, requests and keys fill themselves while the mutex is
// held. A walk therefore keeps showing the items of that moment, whatever other threads insert or
// delete later.
ZOVDataStore::Iterator* ZOVP12DataStore::getCrlIterator() const { return locked()->getCrlIterator(); }
ZOVDataStore::Iterator* ZOVP12DataStore::getCertIterator() const { return locked()->getCertIterator(); }
ZOVDataStore::Iterator* ZOVP12DataStore::getKeyCertIterator() const { return locked()->getKeyCertIterator(); }
ZOVDataStore::Iterator* ZOVP12DataStore::getKeyCertReqIterator() const { return locked()->getKeyCertReqIterator(); }
ZOVDataStore::Iterator* ZOVP12DataStore::getKeyIterator() const { return locked()->getKeyIterator(); }

// Advancing the iterator also happens under the mutex, so threads that share one iterator through
// this front take turns. Null marks the end of the walk.
ZOVCrlItem* ZOVP12DataStore::getNextCrlItem(Iterator& iterator) const { return locked()->getNextCrlItem(iterator); }
ZOVCertItem* ZOVP12DataStore::getNextCertItem(Iterator& iterator) const { return locked()->getNextCertItem(iterator); }
ZOVKeyCertItem* ZOVP12DataStore::getNextKeyCertItem(Iterator& iterator) const {
    return locked()->getNextKeyCertItem(iterator);
}
ZOVKeyCertReqItem* ZOVP12DataStore::getNextKeyCertReqItem(Iterator& iterator) const {
    return locked()->getNextKeyCertReqItem(iterator);
}
ZOVKeyItem* ZOVP12DataStore::getNextKeyItem(Iterator& iterator) const { return locked()->getNextKeyItem(iterator); }

// Null means that nothing was found; otherwise the caller owns the item.
ZOVCrlItem* ZOVP12DataStore::getItem(CrlUniqueIndex index, const ZOVASNObject& key) const {
    return locked()->getItem(index, key);
}
ZOVCertItem* ZOVP12DataStore::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    return locked()->getItem(index, key);
}
ZOVKeyCertItem* ZOVP12DataStore::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    return locked()->getItem(index, key);
}
ZOVKeyCertReqItem* ZOVP12DataStore::getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const {
    return locked()->getItem(index, key);
}
ZOVKeyItem* ZOVP12DataStore::getItem(KeyUniqueIndex index, const ZOVASNObject& key) const {
    return locked()->getItem(index, key);
}

ZOVCrlItemContainer* ZOVP12DataStore::getItems(CrlMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItems(index, key);
}
ZOVCertItemContainer* ZOVP12DataStore::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItems(index, key);
}
ZOVKeyCertItemContainer* ZOVP12DataStore::getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItems(index, key);
}
ZOVKeyCertReqItemContainer* ZOVP12DataStore::getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItems(index, key);
}
ZOVKeyItemContainer* ZOVP12DataStore::getItems(KeyMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItems(index, key);
}

// A count and a later getItems() lock separately, so another thread may change the store in
// between and the two can differ.
unsigned long ZOVP12DataStore::getItemCount(CrlMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItemCount(index, key);
}
unsigned long ZOVP12DataStore::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItemCount(index, key);
}
unsigned long ZOVP12DataStore::getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItemCount(index, key);
}
unsigned long ZOVP12DataStore::getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItemCount(index, key);
}
unsigned long ZOVP12DataStore::getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const {
    return locked()->getItemCount(index, key);
}

// Whatever the store checks before it inserts still holds when it does, since no other locked call
// through this front can come between. The store's return code is passed on as it is.
int ZOVP12DataStore::insertItem(const ZOVStoreItem& item) { return locked()->insertItem(item); }
int ZOVP12DataStore::insertItem(const ZOVCrlItem& item) { return locked()->insertItem(item); }
int ZOVP12DataStore::insertItem(const ZOVCertItem& item) { return locked()->insertItem(item); }
int ZOVP12DataStore::insertItem(const ZOVKeyCertItem& item) { return locked()->insertItem(item); }
int ZOVP12DataStore::insertItem(const ZOVKeyCertReqItem& item) { return locked()->insertItem(item); }
int ZOVP12DataStore::insertItem(const ZOVKeyItem& item) { return locked()->insertItem(item); }

// Old and new item go down in one call. Deleting and then inserting through the front would let
// other threads see the store without either.
int ZOVP12DataStore::updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) {
    return locked()->updateItem(oldItem, newItem);
}
int ZOVP12DataStore::updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) {
    return locked()->updateItem(oldItem, newItem);
}
int ZOVP12DataStore::updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) {
    return locked()->updateItem(oldItem, newItem);
}
int ZOVP12DataStore::updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) {
    return locked()->updateItem(oldItem, newItem);
}
int ZOVP12DataStore::updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) {
    return locked()->updateItem(oldItem, newItem);
}
// The one overload whose arguments differ in kind: a stored request and a certificate.
int ZOVP12DataStore::updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    return locked()->updateItem(request, certificate);
}

int ZOVP12DataStore::deleteItem(const ZOVCrlItem& item) { return locked()->deleteItem(item); }
int ZOVP12DataStore::deleteItem(const ZOVCertItem& item) { return locked()->deleteItem(item); }
int ZOVP12DataStore::deleteItem(const ZOVKeyCertItem& item) { return locked()->deleteItem(item); }
int ZOVP12DataStore::deleteItem(const ZOVKeyCertReqItem& item) { return locked()->deleteItem(item); }
int ZOVP12DataStore::deleteItem(const ZOVKeyItem& item) { return locked()->deleteItem(item); }

// Answers for itself, without asking the store, though login() and logout() are still forwarded.
bool ZOVP12DataStore::isLoginRequired() const { return false; }
void ZOVP12DataStore::login(const ZOVPasswordEncryptor& password) { locked()->login(password); }
void ZOVP12DataStore::logout() { locked()->logout(); }
void ZOVP12DataStore::setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) {
    locked()->setPassword(oldPassword, newPassword);
}
ZOVString ZOVP12DataStore::getLabel() const { return locked()->getLabel(); }

const ZOVKRYAlgorithmFactory* ZOVP12DataStore::getAlgorithmFactory() const { return locked()->getAlgorithmFactory(); }
void ZOVP12DataStore::setAlgorithmFactory(ZOVKRYAlgorithmFactory* factory) { locked()->setAlgorithmFactory(factory); }
void ZOVP12DataStore::setAlgorithmFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory) {
    // Moving passes on the share this parameter already holds instead of taking another.
    locked()->setAlgorithmFactory(std::move(factory));
}
