// Matching items against the key of a search.
#include "store/searchkey.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

namespace zov {
namespace {

constexpr char kSource[] = "zovdatastore";

using enum SearchField;

ZOVBuffer derOf(const ZOVASNObject& object) { return ZOVASNUtility::getDEREncoding(object); }

template <class Rule, size_t N>
Rule ruleAt(const Rule (&rules)[N], int index, int code, const char* message) {
    if (index < 0 || static_cast<size_t>(index) >= N) ZOV_THROW(ZOVException, code, message);
    return rules[index];
}

template <class Rule, size_t N>
Rule uniqueRule(const Rule (&rules)[N], int index) {
    return ruleAt(rules, index, ZOV_ERR_NOT_SUPPORTED, "Unable to reference datastore by supplied index");
}

// Callers know this failure by its odd code, the index itself.
template <class Rule, size_t N>
Rule multiRule(const Rule (&rules)[N], int index) {
    return ruleAt(rules, index, index, "Unknown index supplied.");
}

}  // namespace

ZOVBuffer searchValue(SearchField field, const ZOVASNx509Certificate& certificate) {
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    switch (field) {
        case Signature: return derOf(certificate.signatureValue);
        case UnsignedCertificate: return derOf(tbs);
        case SubjectName: return derOf(tbs.subject);
        case PublicKey: return derOf(tbs.subjectPublicKeyInfo);
        case IssuerAndSerialNumber: {
            ZOVASNIssuerAndSerialNumber id;
            ZOVASNUtility::getIssuerAndSerialNumber(tbs.issuer, tbs.serialNumber, id);
            return derOf(id);
        }
        default: return {};
    }
}

ZOVBuffer searchValue(SearchField field, const ZOVASNCertificationRequestInfo& request) {
    switch (field) {
        case SubjectName: return derOf(request.subject);
        case PublicKey: return derOf(request.subjectPKInfo);
        default: return {};
    }
}

ZOVBuffer searchValue(SearchField field, const ZOVASNCertificateList& crl) {
    switch (field) {
        case Signature: return derOf(crl.signatureValue);
        case UnsignedCrl: return derOf(crl.tbsCertList);
        case IssuerName: return derOf(crl.tbsCertList.issuer);
        default: return {};
    }
}

// The indexes, each table in the order of their values. The texts are part of the interface, spelling included.

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::CrlUniqueIndex index) {
    static constexpr Rule kRules[] = {{Label, "expected ZOVASNUTF8String"},
                                      {Signature, "expected ZOVASNBitString"},
                                      {UnsignedCrl, "expected ZOVASNTBSCertList"}};
    return uniqueRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::CertUniqueIndex index) {
    static constexpr Rule kRules[] = {
        {Label, "getItem by CERT_INDEX_LABEL expects ZOVASNUTF8String"},
        {Signature, "getItem by CERT_INDEX_SIGNATURE expects ZOVASNBitString"},
        {UnsignedCertificate, "getItem by CERT_INDEX_UNSIGNED_CERTIFICATE expects ZOVASNTBSCertificate"},
        {IssuerAndSerialNumber, "getItem by CERT_INDEX_ISSUER AND SERIAL_NUMER expects ZOVASNIssuerAndSerialNumber"}};
    return uniqueRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyCertUniqueIndex index) {
    static constexpr Rule kRules[] = {
        {Label, "getItem by KEYCERT_INDEX_LABEL expects ZOVASNUTF8String"},
        {Signature, "getItem by KEYCERT_INDEX_SIGNATURE expects ZOVASNBitString"},
        {UnsignedCertificate, "getItem by KEYCERT_INDEX_UNSIGNED_CERTIFICATE expects ZOVASNTBSCertificate"},
        {IssuerAndSerialNumber,
         "getItem by KEYCERT_INDEX_ISSUER AND SERIAL_NUMER expects ZOVASNIssuerAndSerialNumber"}};
    return uniqueRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyCertReqUniqueIndex index) {
    static constexpr Rule kRules[] = {{Label, "getItem by KEYCERTREQ_INDEX_LABEL expects ZOVASNUTF8String"}};
    return ruleAt(kRules, index, ZOV_ERR_INVALID_ARGUMENT, "Invalid index argument. ");
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyUniqueIndex index) {
    static constexpr Rule kRules[] = {{Label, "getItem by KEY_INDEX_LABEL expects ZOVASNUTF8String"}};
    return uniqueRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::CrlMultiIndex index) {
    static constexpr Rule kRules[] = {{All, ""}, {IssuerName, "CRL_INDEX_ISSUER_NAME expects ZOVASNx500Name"}};
    return multiRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::CertMultiIndex index) {
    static constexpr Rule kRules[] = {
        {All, ""},
        {SubjectName, "CERT_INDEX_SUBJECT_NAME expects ZOVASNx500Name."},
        {PublicKey, "CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO expects ZOVASNSubjectPublicKeyInfo"}};
    return multiRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyCertMultiIndex index) {
    static constexpr Rule kRules[] = {
        {All, ""},
        {SubjectName, "KEYCERT_INDEX_SUBJECT_NAME expects ZOVASNx500Name"},
        {PublicKey, "KEYCERT_INDEX_SUBJECT_PUBLIC_KEY_INFO expects ZOVASNSubjectPublicKeyInfo"}};
    return multiRule(kRules, index);
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyCertReqMultiIndex index) {
    static constexpr Rule kRules[] = {{All, ""},
                                      {SubjectName, "getItem by KEYCERTREQ_INDEX_SUBJECT_NAME expects ZOVASNx500Name"}};
    return ruleAt(kRules, index, ZOV_ERR_INVALID_ARGUMENT, "Unknown index type specified.");
}

SearchKey::Rule SearchKey::ruleOf(ZOVDataStore::KeyMultiIndex index) {
    static constexpr Rule kRules[] = {{All, ""}};
    return multiRule(kRules, index);
}

SearchKey::SearchKey(const Rule& rule, const ZOVASNObject& key, const char* wrongClass) : field_(rule.field) {
    if (!fits(field_, key))
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, wrongClass ? wrongClass : rule.wrongClass);
    ZOVASNBuffer der;
    if (field_ != All && key.write(der) == 0) value_ = ZOVBuffer(std::move(der));
}

bool SearchKey::fits(SearchField field, const ZOVASNObject& key) {
    switch (field) {
        case All: return true;
        case Label: return ZOVASNUTF8String::isSameClass(key);
        case Signature: return ZOVASNBitString::isSameClass(key);
        case UnsignedCertificate: return ZOVASNTBSCertificate::isSameClass(key);
        case IssuerAndSerialNumber: return ZOVASNIssuerAndSerialNumber::isSameClass(key);
        case SubjectName:
        case IssuerName: return ZOVASNx500Name::isSameClass(key);
        case PublicKey: return ZOVASNSubjectPublicKeyInfo::isSameClass(key);
        case UnsignedCrl: return ZOVASNTBSCertList::isSameClass(key);
    }
    return false;
}

template <class Content>
bool SearchKey::matchesContent(const Content& content) const {
    return field_ == All || (!value_.empty() && value_.compare(searchValue(field_, content)) == 0);
}

template <class Content, class Item>
bool SearchKey::matchesItem(const Item& item, void (Item::*decode)(Content&) const) const {
    if (field_ == All || field_ == Label) return matchesLabel(item);
    Content content;
    (item.*decode)(content);
    return matchesContent(content);
}

bool SearchKey::matchesLabel(const ZOVStoreItem& item) const {
    if (field_ != Label) return field_ == All;
    // An item without a label reads as having the empty one.
    static constexpr unsigned char kEmptyLabel[] = {kCodesetUTF8, 0};
    const ZOVBuffer label = item.getLabelDER();
    return asText(value_.bytes()) == asText(label.empty() ? Bytes(kEmptyLabel) : label.bytes());
}

bool SearchKey::matches(const ZOVASNx509Certificate& certificate) const { return matchesContent(certificate); }
bool SearchKey::matches(const ZOVASNCertificationRequestInfo& request) const { return matchesContent(request); }

bool SearchKey::matches(const ZOVCrlItem& item) const { return matchesItem(item, &ZOVCrlItem::getCrl); }
bool SearchKey::matches(const ZOVCertItem& item) const {
    return matchesItem<ZOVASNx509Certificate>(item, &ZOVCertItem::getCertificate);
}
bool SearchKey::matches(const ZOVKeyCertItem& item) const {
    return matchesItem<ZOVASNx509Certificate>(item, &ZOVKeyCertItem::getCertificate);
}
bool SearchKey::matches(const ZOVKeyCertReqItem& item) const {
    return matchesItem(item, &ZOVKeyCertReqItem::getCertificationRequestInfo);
}
bool SearchKey::matches(const ZOVKeyItem& item) const { return matchesLabel(item); }

}  // namespace zov
