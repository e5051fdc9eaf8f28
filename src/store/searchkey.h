// Matching items against the key of a search, for the stores that walk their items.
#pragma once

#include <zov/store/zovdatastore.h>

namespace zov {

/// What an index looks at.
enum class SearchField {
    All,
    Label,
    Signature,
    UnsignedCertificate,
    IssuerAndSerialNumber,
    SubjectName,
    PublicKey,
    UnsignedCrl,
    IssuerName,
};

/// The DER that a search key must have to match; empty if the field is none of this kind of object's. For hash tables.
ZOVBuffer searchValue(SearchField field, const ZOVASNx509Certificate& certificate);
ZOVBuffer searchValue(SearchField field, const ZOVASNCertificationRequestInfo& request);
ZOVBuffer searchValue(SearchField field, const ZOVASNCertificateList& crl);

/// An index with its key, checked and encoded once. Values match when their DER is equal: names and labels too.
class SearchKey {
public:
    /// For any of the ten index types. Throws ZOVException as the PKCS#12 store does:
    /// - a key of the wrong class: ZOV_ERR_INVALID_ARGUMENT, with `wrongClass` or else the text for the index;
    /// - an unlisted unique index: ZOV_ERR_NOT_SUPPORTED; an unlisted multiple one: its value as the code;
    /// - an unlisted index of requests: ZOV_ERR_INVALID_ARGUMENT.
    template <class Index>
    SearchKey(Index index, const ZOVASNObject& key, const char* wrongClass = nullptr)
        : SearchKey(ruleOf(index), key, wrongClass) {}

    /// Whether `key` has exactly the class that a search by `field` takes.
    static bool fits(SearchField field, const ZOVASNObject& key);

    SearchField field() const { return field_; }
    /// The key's DER. It is empty for All, and for a key without a value, which matches nothing.
    const ZOVBuffer& value() const { return value_; }

    /// These have no label, so they never match one.
    bool matches(const ZOVASNx509Certificate& certificate) const;
    bool matches(const ZOVASNCertificationRequestInfo& request) const;

    /// Nothing is decoded for All or Label, and nothing that is decoded stays in the item.
    bool matches(const ZOVCrlItem& item) const;
    bool matches(const ZOVCertItem& item) const;
    bool matches(const ZOVKeyCertItem& item) const;
    bool matches(const ZOVKeyCertReqItem& item) const;
    bool matches(const ZOVKeyItem& item) const;

private:
    struct Rule {
        SearchField field;
        const char* wrongClass;
    };

    SearchKey(const Rule& rule, const ZOVASNObject& key, const char* wrongClass);

    static Rule ruleOf(ZOVDataStore::CrlUniqueIndex index);
    static Rule ruleOf(ZOVDataStore::CertUniqueIndex index);
    static Rule ruleOf(ZOVDataStore::KeyCertUniqueIndex index);
    static Rule ruleOf(ZOVDataStore::KeyCertReqUniqueIndex index);
    static Rule ruleOf(ZOVDataStore::KeyUniqueIndex index);
    static Rule ruleOf(ZOVDataStore::CrlMultiIndex index);
    static Rule ruleOf(ZOVDataStore::CertMultiIndex index);
    static Rule ruleOf(ZOVDataStore::KeyCertMultiIndex index);
    static Rule ruleOf(ZOVDataStore::KeyCertReqMultiIndex index);
    static Rule ruleOf(ZOVDataStore::KeyMultiIndex index);

    template <class Content>
    bool matchesContent(const Content& content) const;
    template <class Content, class Item>
    bool matchesItem(const Item& item, void (Item::*decode)(Content&) const) const;
    bool matchesLabel(const ZOVStoreItem& item) const;

    SearchField field_;
    ZOVBuffer value_;
};

}  // namespace zov
