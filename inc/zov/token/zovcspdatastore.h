// The key stores in the containers of a CryptoAPI or CNG provider.
#pragma once

#include <zov/token/zovmanagerstore.h>

class ZOV_API ZOVCspDataStoreIterator : public zov::ManagerIterator<ZOVCspManager> {
public:
    using ManagerIterator::ManagerIterator;
    ZOV_SOLE_IDENTITY("ZOVCspDataStoreIterator")

private:
    friend class ZOVKMCspDataStore;

    /// Whose cursor it is.
    enum class Origin { Primary, Root, CA };
    Origin origin_ = Origin::Primary;
};

/// Works through its own duplicates of the managers. It is never read-only or empty, and has no password or label.
class ZOV_API ZOVCspDataStore : public zov::ManagerStore<ZOVCspManager> {
public:
    explicit ZOVCspDataStore(const ZOVCspManager& manager);
    /// Changes to certificates without a key go to `root` if they are self-issued, and else to `ca`, but this class
    /// looks them up in `primary` only. Give both or neither; one alone throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVCspDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca);
    /// The copy has the default factory.
    ZOVCspDataStore(const ZOVCspDataStore& other);
    ~ZOVCspDataStore() override;

    ZOVCspDataStore* duplicate() const override;
    bool isReadOnly() const override;
    bool isEmpty() const override;

    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    ZOVString getLabel() const override;

    ZOV_CLASS_IDENTITY("ZOVCspDataStore", ZOVDataStore)

protected:
    // Both or neither.
    std::unique_ptr<ZOVCspManager> root_;
    std::unique_ptr<ZOVCspManager> ca_;

private:
    ZOVCspManager& managerFor(const ZOVCertItem& item) override;
};

/// The key-management store. With a root and a CA manager it finds certificates in those two, the root's first, and
/// not in the primary one.
class ZOV_API ZOVKMCspDataStore : public ZOVCspDataStore {
public:
    ZOVKMCspDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca);
    ZOVKMCspDataStore(const ZOVKMCspDataStore& other);

    using ZOVCspDataStore::getItem;
    using ZOVCspDataStore::getItemCount;
    using ZOVCspDataStore::getItems;

    ZOVKMCspDataStore* duplicate() const override;
    Iterator* getCertIterator() const override;
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;
    ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const override;
    /// A certificate that both containers hold is there twice.
    ZOVCertItemContainer* getItems(CertMultiIndex index, const ZOVASNObject& key) const override;
    unsigned long getItemCount(CertMultiIndex index, const ZOVASNObject& key) const override;

    /// That of the primary manager.
    long createSelfSignCertificate(const ZOVString& name, const ZOVBuffer& firstValue, const ZOVASNValidity& validity,
                                   const ZOVASNAlgorithmID& algorithm, const ZOVBuffer& secondValue) const;

    // NOLINTNEXTLINE(bugprone-parent-virtual-call): callers tell the two stores apart by isKindOf.
    ZOV_CLASS_IDENTITY("ZOVKMCspDataStore", ZOVDataStore)
};

/// The pairs that getItem and iteration give have a key of FORMAT_MSCNG, and their label ends before the first "##"
/// unless it begins with that. Those of getItems stay as the manager gave them.
class ZOV_API ZOVMSCNGDataStore : public ZOVCspDataStore {
public:
    explicit ZOVMSCNGDataStore(const ZOVCspManager& manager);
    ZOVMSCNGDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca);

    using ZOVCspDataStore::getItem;

    ZOVMSCNGDataStore* duplicate() const override;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override;
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const override;

    // Callers know the store by this name.
    ZOV_SOLE_IDENTITY("ZOVMSCNGDataStoreIterator")
};
