// Entries made by the openssl command, and a store over plain lists.
#pragma once

#include "store/itemkind.h"
#include "support/expect.h"
#include "support/forging.h"
#include "support/items.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/x509/x509.h>

#include <tuple>

namespace zovtest {

// Supplies items from ready PKITS certificates, keys that openssl makes in a TempDir, and
// ListStore, a ZOVDataStore whose only state is one vector for each kind of item. ListStore itself
// just appends and walks; its look-ups pass the store to zov::findItem, selectItems and
// countItems, which can reach the items through its iterators. Updates and deletions report 0 and
// change nothing.
inline ZOVCertItem pkitsItem(const std::string& name) {
    return {bufferOf(readFile(pkitsPath("certs/" + name + ".crt"))), labelDer(name)};
}

// Options for runReq, which appends them to its command line.
inline constexpr char kNewRsaKey[] = "-newkey rsa:2048";
inline constexpr char kNewEcKey[] = "-newkey ec -pkeyopt ec_paramgen_curve:P-256";

/// Runs `openssl req`, which leaves a new key in "key.pem" and a request, or with -x509 a certificate, in "out.der".
inline ZOVKeyItem runReq(const TempDir& dir, const std::string& options) {
    // Because of -nodes the key is written unencrypted, so it can be read as a plain
    // PrivateKeyInfo below. The file names are fixed: a second run in the same directory
    // overwrites both, so use out.der before calling again.
    dir.run("openssl req -new -nodes -subj /O=Example/CN=host -keyout key.pem -outform DER -out out.der " + options);
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    EXPECT_EQ(readInto(info, pemBodies(dir.read("key.pem")).at(0)), 0);
    return {ZOVKRYKey(info), labelDer("key")};
}

/// Takes inserts, and answers searches with the helpers that the real stores share.
class ListStore : public ZOVDataStore {
    // The position is an index and not a vector iterator, so an insert during a walk does not
    // invalidate it, and the walk reaches the new item too.
    struct Position : Iterator {
        size_t next = 0;
    };
    // std::get picks a vector by its item type, so a type may appear only once in the list.
    template <class... Items>
    using Lists = std::tuple<std::vector<Items>...>;
    Lists<ZOVCrlItem, ZOVCertItem, ZOVKeyCertItem, ZOVKeyCertReqItem, ZOVKeyItem> lists_;

public:
// One use writes all overrides of one kind: with Cert, K gives getNextCertItem and
// CertUniqueIndex. Iterators, items and containers are handed out as raw pointers that the store
// does not keep, so the caller must delete them. With two items in the list, the third getNext
// call gives null. An iterator of another type makes the dynamic_cast throw std::bad_cast.
// Inserting does not look for duplicates and returns 1.
#define ZOVTEST_KIND(K)                                                                            \
    Iterator* get##K##Iterator() const override { return new Position; }                           \
    ZOV##K##Item* getNext##K##Item(Iterator& iterator) const override {                            \
        const auto& list = std::get<std::vector<ZOV##K##Item>>(lists_);                            \
        size_t& next = dynamic_cast<Position&>(iterator).next;                                     \
        return next < list.size() ? new ZOV##K##Item(list[next++]) : nullptr;                      \
    }                                                                                              \
    ZOV##K##Item* getItem(K##UniqueIndex index, const ZOVASNObject& key) const override {          \
        return zov::findItem<ZOV##K##Item>(*this, {index, key}).release();                         \
    }                                                                                              \
    ZOV##K##ItemContainer* getItems(K##MultiIndex index, const ZOVASNObject& key) const override { \
        return zov::selectItems<ZOV##K##Item>(*this, {index, key}).release();                      \
    }                                                                                              \
    unsigned long getItemCount(K##MultiIndex index, const ZOVASNObject& key) const override {      \
        return zov::countItems(*this, index, key);                                                 \
    }                                                                                              \
    int insertItem(const ZOV##K##Item& item) override {                                            \
        std::get<std::vector<ZOV##K##Item>>(lists_).push_back(item);                               \
        return 1;                                                                                  \
    }                                                                                              \
    int updateItem(const ZOV##K##Item&, const ZOV##K##Item&) override { return 0; }                \
    int deleteItem(const ZOV##K##Item&) override { return 0; }
    // Each kind named here needs its vector in lists_, or std::get does not compile.
    ZOVTEST_KIND(Crl)
    ZOVTEST_KIND(Cert)
    ZOVTEST_KIND(KeyCert)
    ZOVTEST_KIND(KeyCertReq)
    ZOVTEST_KIND(Key)
#undef ZOVTEST_KIND

    ListStore* duplicate() const override { return new ListStore(*this); }
    bool isReadOnly() const override { return false; }
    // The answer is false even while the lists hold nothing.
    bool isEmpty() const override { return false; }
    // Reached when the argument is only known as a ZOVStoreItem; it stores nothing, unlike the
    // overloads for each kind.
    int insertItem(const ZOVStoreItem&) override { return 0; }
    int updateItem(const ZOVKeyCertReqItem&, const ZOVCertItem&) override { return 0; }
    bool isLoginRequired() const override { return false; }
    void login(const ZOVPasswordEncryptor&) override {}
    void logout() override {}
    void setPassword(const ZOVPasswordEncryptor&, const ZOVPasswordEncryptor&) override {}
    ZOVString getLabel() const override { return {}; }
};

}  // namespace zovtest
