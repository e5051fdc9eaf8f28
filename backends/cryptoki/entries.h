// A token's certificate objects, and the items that they stand for.
#pragma once

#include "token.h"

#include <zov/store/zovdatastore.h>
#include <zov/x509/x509.h>

namespace zov::cryptoki {

/// A certificate object, or what is to become one.
struct Entry {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    ZOVString label;
    ZOVBuffer id;
    ZOVBuffer der;
    std::unique_ptr<ZOVASNx509Certificate> certificate;
    bool isPlaceholder = false;  ///< It carries a pending request (docs/placeholder-certificate.md).
    bool hasKey = false;         ///< A private key with its CKA_ID is in sight.

    /// Throws ZOVASNException if `der` is no certificate.
    Entry(const ZOVString& labelText, const ZOVBuffer& certificateDER);

    const ZOVASNTBSCertificate& tbs() const { return certificate->tbsCertificate; }

    /// The certificate of a pair is a certificate item too. Before the login nothing could tell it from the others,
    /// and which roots are trusted must not depend on who has logged in.
    template <class Item>
    bool is() const {
        if constexpr (std::same_as<Item, ZOVCertItem>) return !isPlaceholder;
        return hasKey && isPlaceholder == std::same_as<Item, ZOVKeyCertReqItem>;
    }
};

/// In the token's order. Objects that do not decode are passed over. Without `withKeys`, no entry has a key.
std::vector<Entry> readEntries(const Token& token, bool withKeys);

/// An index with its key. Unknown indexes and keys of the wrong class throw ZOV_ERR_INVALID_ARGUMENT.
class Query {
public:
    /// Matches everything.
    Query() = default;
    Query(ZOVDataStore::CertUniqueIndex index, const ZOVASNObject& key);
    Query(ZOVDataStore::KeyCertUniqueIndex index, const ZOVASNObject& key);
    Query(ZOVDataStore::KeyCertReqUniqueIndex index, const ZOVASNObject& key);
    Query(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key);
    Query(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key);
    Query(ZOVDataStore::KeyCertReqMultiIndex index, const ZOVASNObject& key);

    bool matches(const Entry& entry) const;

    enum class Field { All, Label, Signature, Unsigned, IssuerAndSerial, Subject, PublicKey };

private:
    Query(std::span<const Field> fields, int index, const ZOVASNObject& key);

    Field field_ = Field::All;
    const ZOVASNObject* key_ = nullptr;
};

/// The items that match. `Item` is ZOVCertItem, ZOVKeyCertItem or ZOVKeyCertReqItem.
template <class Item>
std::deque<std::unique_ptr<Item>> findItems(const Token& token, const Query& query);

bool haveSameDer(const ZOVASNObject& a, const ZOVASNObject& b);

}  // namespace zov::cryptoki
