// The token store's lifetime and login.
#include <zov/token/zovslotdatastore.h>

#include <zov/asn1/asnprimitive.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/runtime/zovdiagnostics.h>

// Presents a token slot as a data store by handing login, logout, password, label and read-only
// calls straight to manager_, which the constructors set up through ManagerStore. No login state
// is kept here, so each answer is the manager's at that moment. Emptiness is the one question
// worked out in this class, from item counts and the login state.
ZOVSlotDataStore::ZOVSlotDataStore(const ZOVSlotManager& manager) : ManagerStore(manager) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore::ZOVSlotDataStore()");
}

ZOVSlotDataStore::ZOVSlotDataStore(const ZOVPasswordEncryptor& password, const ZOVSlotManager& manager)
    : ManagerStore(manager) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore::ZOVSlotDataStore(password)");
    // If the manager asks for no login at this point, the password goes unused and is not checked.
    if (manager_->isLoginNeeded()) manager_->login(password);
}

ZOVSlotDataStore::ZOVSlotDataStore(const ZOVSlotDataStore& other) : ManagerStore(*other.manager_) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore::ZOVSlotDataStore()");
    // The base is built from the manager alone, so the factory has to be carried over separately,
    // as a duplicate instead of the other store's own object.
    ZOVDataStore::setAlgorithmFactory(other.getAlgorithmFactory()->duplicate());
}

ZOVSlotDataStore::~ZOVSlotDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore::~ZOVSlotDataStore()");
    // Runs before any base or member is destroyed, so the manager is let go first.
    manager_.reset();
}

ZOVSlotDataStore* ZOVSlotDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore::duplicate()");
    return new ZOVSlotDataStore(*this);
}

bool ZOVSlotDataStore::isReadOnly() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:isDataStoreReadOnly()");
    return manager_->isReadOnly();
}

bool ZOVSlotDataStore::isEmpty() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:isEmpty()");
    const ZOVASNNull any;
    if (getItemCount(CERT_INDEX_ALL, any) != 0 || getItemCount(CRL_INDEX_ALL, any) != 0) return false;
    // Key entries are not counted while a login is required, so true then means that no
    // certificate or CRL was found. A token that holds just one key entry is empty here until
    // isLoginRequired() turns false, and not empty after that.
    if (manager_->isLoginRequired()) return true;
    return getItemCount(KEYCERT_INDEX_ALL, any) == 0 && getItemCount(KEYCERTREQ_INDEX_ALL, any) == 0;
}

bool ZOVSlotDataStore::isLoginRequired() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:isLoginRequired()");
    return manager_->isLoginRequired();
}

void ZOVSlotDataStore::login(const ZOVPasswordEncryptor& password) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:login(ZOVBuffer)");
    manager_->login(password);
}

void ZOVSlotDataStore::logout() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:logout(void)");
    manager_->logout();
}

void ZOVSlotDataStore::setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:setPassword(ZOVBuffer,ZOVBuffer)");
    manager_->setPassword(oldPassword, newPassword);
}

ZOVString ZOVSlotDataStore::getLabel() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVSlotDataStore:getLabel(void)");
    return manager_->getLabel();
}
