// Inserting, replacing and deleting a token's items.
#pragma once

#include "entries.h"

#include <zov/crypto/zovkrykey.h>

namespace zov::cryptoki {

/// One change, for which it holds the token's lock. PKCS#11 has no transactions, so new objects are made before old
/// ones are destroyed, and are taken back on failure: an interruption may leave an object too many, never too few.
class Change {
public:
    /// A write-protected token throws.
    explicit Change(std::shared_ptr<Token> token);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    template <class Item>
    bool insert(const Item& item) {
        put(describe(item), nullptr);
        return true;
    }

    /// False if the token does not hold the old item.
    template <class Item>
    bool update(const Item& oldItem, const Item& newItem) {
        const Entry* const old = locate(oldItem);
        if (old) put(describe(newItem), old);
        return old != nullptr;
    }
    bool update(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate);

    template <class Item>
    bool remove(const Item& item) {
        const Entry* const old = locate(item);
        if (old) erase(*old);
        return old != nullptr;
    }

private:
    struct Draft {
        Entry entry;
        std::optional<ZOVKRYKey> key;
    };

    Draft describe(const ZOVCertItem& item) const;
    Draft describe(const ZOVKeyCertItem& item) const;
    Draft describe(const ZOVKeyCertReqItem& item) const;

    /// The certificate of a pair is not found on its own: changing it alone would strand its key.
    const Entry* locate(const ZOVCertItem& item) const;
    const Entry* locate(const ZOVKeyCertItem& item) const;
    const Entry* locate(const ZOVKeyCertReqItem& item) const;
    template <class Match>
    const Entry* locate(const ZOVStoreItem& item, const Match& match) const;

    void put(Draft draft, const Entry* old);
    void refuseRepeats(const Entry& entry, const Entry* old) const;
    ZOVBuffer placeKey(const Draft& draft, const Entry* old);
    void erase(const Entry& entry);
    std::optional<CK_OBJECT_HANDLE> keyUsedOnlyBy(const Entry& entry) const;
    void destroyKey(CK_OBJECT_HANDLE key, const ZOVBuffer& id);

    std::shared_ptr<Token> token_;
    std::unique_lock<std::recursive_mutex> lock_;
    std::vector<Entry> entries_;
    std::vector<CK_OBJECT_HANDLE> uncommitted_;
};

}  // namespace zov::cryptoki
