// The entry of libzov8cryptoki_64.so, and the two managers behind it.
#include "change.h"
#include "factory.h"

#include <zov/runtime/zovlibrarymanager.h>
#include <zov/token/zovbackendmanagers.h>
#include <zov/token/zovslotmanager.h>

namespace zov::cryptoki {
namespace {

using Store = ZOVDataStore;

// The items as they were when it was made, so that changes, and the manager's end, do not disturb it.
template <class Item>
struct Cursor final : ZOVSlotManager::Iterator {
    explicit Cursor(const Token& token) : items(findItems<Item>(token, {})) {}

    std::deque<std::unique_ptr<Item>> items;
};

template <class Item>
Item* takeFirst(std::deque<std::unique_ptr<Item>>& items) {
    if (items.empty()) return nullptr;
    Item* const item = items.front().release();
    items.pop_front();
    return item;
}

template <class Item>
Item* next(ZOVSlotManager::Iterator& iterator) {
    auto* const cursor = dynamic_cast<Cursor<Item>*>(&iterator);
    if (!cursor) fail(ZOV_ERR_INVALID_ARGUMENT, "The iterator is not compatible with the function");
    return takeFirst(cursor->items);
}

class SlotManager final : public ZOVSlotManager {
public:
    ZOV_CLASS_IDENTITY("PKCS11SlotManager", ZOVSlotManager)

    explicit SlotManager(std::shared_ptr<Token> token) : token_(std::move(token)) {}

    SlotManager* duplicate() const override { return new SlotManager(token_); }
    bool isReadOnly() const override { return token_->isReadOnly(); }
    bool isLoginRequired() const override { return token_->awaitsLogin(); }
    // Also when the process is logged in already, or a store would open with any PIN.
    bool isLoginNeeded() const override { return token_->hasPin(); }

    Iterator* getCertIterator() const override { return new Cursor<ZOVCertItem>(*token_); }
    Iterator* getKeyCertIterator() const override { return new Cursor<ZOVKeyCertItem>(*token_); }
    Iterator* getKeyCertReqIterator() const override { return new Cursor<ZOVKeyCertReqItem>(*token_); }
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override { return next<ZOVCertItem>(iterator); }
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override { return next<ZOVKeyCertItem>(iterator); }
    ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const override {
        return next<ZOVKeyCertReqItem>(iterator);
    }

    ZOVCertItem* getItem(Store::CertUniqueIndex index, const ZOVASNObject& key) const override {
        return first<ZOVCertItem>({index, key});
    }
    ZOVKeyCertItem* getItem(Store::KeyCertUniqueIndex index, const ZOVASNObject& key) const override {
        return first<ZOVKeyCertItem>({index, key});
    }
    ZOVKeyCertReqItem* getItem(Store::KeyCertReqUniqueIndex index, const ZOVASNObject& key) const override {
        return first<ZOVKeyCertReqItem>({index, key});
    }

    ZOVCertItemContainer* getItems(Store::CertMultiIndex index, const ZOVASNObject& key, int) const override {
        return all<ZOVCertItem, ZOVCertItemContainer>({index, key});
    }
    ZOVKeyCertItemContainer* getItems(Store::KeyCertMultiIndex index, const ZOVASNObject& key) const override {
        return all<ZOVKeyCertItem, ZOVKeyCertItemContainer>({index, key});
    }
    ZOVKeyCertReqItemContainer* getItems(Store::KeyCertReqMultiIndex index, const ZOVASNObject& key) const override {
        return all<ZOVKeyCertReqItem, ZOVKeyCertReqItemContainer>({index, key});
    }

    unsigned long getItemCount(Store::CertMultiIndex index, const ZOVASNObject& key) const override {
        return findItems<ZOVCertItem>(*token_, {index, key}).size();
    }
    unsigned long getItemCount(Store::KeyCertMultiIndex index, const ZOVASNObject& key) const override {
        return findItems<ZOVKeyCertItem>(*token_, {index, key}).size();
    }
    unsigned long getItemCount(Store::KeyCertReqMultiIndex index, const ZOVASNObject& key) const override {
        return findItems<ZOVKeyCertReqItem>(*token_, {index, key}).size();
    }

    int insertItem(const ZOVStoreItem& item) override {
        if (const auto* const certificate = dynamic_cast<const ZOVCertItem*>(&item)) return insert(*certificate);
        if (const auto* const pair = dynamic_cast<const ZOVKeyCertItem*>(&item)) return insert(*pair);
        if (const auto* const request = dynamic_cast<const ZOVKeyCertReqItem*>(&item)) return insert(*request);
        return 0;
    }
    int insertItem(const ZOVCertItem& item) override { return insert(item); }
    int insertItem(const ZOVKeyCertItem& item) override { return insert(item); }
    int insertItem(const ZOVKeyCertReqItem& item) override { return insert(item); }

    int updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) override { return update(oldItem, newItem); }
    int updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) override {
        return update(oldItem, newItem);
    }
    int updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) override {
        return update(oldItem, newItem);
    }
    int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) override {
        return update(request, certificate);
    }

    int deleteItem(const ZOVCertItem& item) override { return remove(item); }
    int deleteItem(const ZOVKeyCertItem& item) override { return remove(item); }
    int deleteItem(const ZOVKeyCertReqItem& item) override { return remove(item); }

    ZOVKRYAlgorithmFactory* getAlgorithmFactory(const ZOVKRYAttachInfo::PKCS11&) const override {
        return makeFactory(token_).release();
    }
    void login(const ZOVPasswordEncryptor& pin) override { token_->login(pin); }
    void logout() override { token_->logout(); }
    void setPassword(const ZOVPasswordEncryptor& oldPin, const ZOVPasswordEncryptor& newPin) override {
        token_->setPin(oldPin, newPin);
    }
    ZOVString getLabel() const override { return token_->label(); }

private:
    template <class Item>
    Item* first(const Query& query) const {
        auto items = findItems<Item>(*token_, query);
        return takeFirst(items);
    }

    template <class Item, class Container>
    Container* all(const Query& query) const {
        auto container = std::make_unique<Container>(ZOV_OWNER);
        for (std::unique_ptr<Item>& item : findItems<Item>(*token_, query)) container->push_back(std::move(item));
        return container.release();
    }

    template <class Item>
    bool insert(const Item& item) {
        return reportingAsPkcs11([&] { return Change(token_).insert(item); });
    }

    template <class Old, class New>
    bool update(const Old& oldItem, const New& newItem) {
        return reportingAsPkcs11([&] { return Change(token_).update(oldItem, newItem); });
    }

    template <class Item>
    bool remove(const Item& item) {
        return reportingAsPkcs11([&] { return Change(token_).remove(item); });
    }

    std::shared_ptr<Token> token_;
};

class ModuleManager final : public ZOVPKCS11Manager {
public:
    ZOV_CLASS_IDENTITY("PKCS11ModuleManager", ZOVPKCS11Manager)

    explicit ModuleManager(const ZOVString& path) : module_(Module::open(path)) {}

    SlotManager* getSlotManager(unsigned long slotId, int, bool, int) override {
        return new SlotManager(std::make_shared<Token>(module_, slotId));
    }

private:
    std::shared_ptr<Module> module_;
};

void* connect(void* info) {
    if (!info) return nullptr;
    ZOVPKCS11Manager* const manager = new ModuleManager(static_cast<const ZOVPKCS11ConnectInfo*>(info)->getDLLName());
    return manager;
}

const ZOVLibraryManager::Registration registration("zov8cryptoki", connect);

}  // namespace
}  // namespace zov::cryptoki
