// The key store on a PKCS#11 token.
#pragma once

#include <zov/token/zovmanagerstore.h>

class ZOV_API ZOVSlotDataStoreIterator : public zov::ManagerIterator<ZOVSlotManager> {
public:
    using ManagerIterator::ManagerIterator;
    ZOV_SOLE_IDENTITY("ZOVSlotDataStoreIterator")
};

/// Works through its own duplicate of the manager. The login is the token's, and so shared by the whole process.
class ZOV_API ZOVSlotDataStore : public zov::ManagerStore<ZOVSlotManager> {
public:
    explicit ZOVSlotDataStore(const ZOVSlotManager& manager);
    /// Logs in if the manager's isLoginNeeded says so; a wrong PIN then throws.
    ZOVSlotDataStore(const ZOVPasswordEncryptor& password, const ZOVSlotManager& manager);
    /// The copy has a duplicate of the other's factory, be it the default one.
    ZOVSlotDataStore(const ZOVSlotDataStore& other);
    ~ZOVSlotDataStore() override;

    ZOVSlotDataStore* duplicate() const override;
    bool isReadOnly() const override;
    /// While a login is required, only certificates count.
    bool isEmpty() const override;

    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    /// The token's label.
    ZOVString getLabel() const override;

    ZOV_CLASS_IDENTITY("ZOVSlotDataStore", ZOVDataStore)
};
