// Reading and searching a token's certificates, pairs and requests.
//
// Searches look at the certificates themselves. CKA_SUBJECT, CKA_ISSUER and CKA_SERIAL_NUMBER are whatever the program
// that wrote an object put there, and are often missing or wrongly encoded.
#include "entries.h"

#include "keys.h"

#include <zov/asn1/asnstrng.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/pkcs7content.h>

#include <set>

namespace zov::cryptoki {
namespace {

using enum Query::Field;

// In the order of the indexes' values. Requests have the first one and the first two.
constexpr Query::Field kUniqueFields[] = {Label, Signature, Unsigned, IssuerAndSerial};
constexpr Query::Field kMultiFields[] = {All, Subject, PublicKey};

// The constructor asks this once, and Query::matches relies on it: its static_casts are sound only
// because a key of another class has already been refused. All takes any key, since matches never
// looks at it.
bool fits(Query::Field field, const ZOVASNObject& key) {
    switch (field) {
        case All: return true;
        case Label: return ZOVASNUTF8String::isSameClass(key);
        case Signature: return ZOVASNBitString::isSameClass(key);
        case Unsigned: return ZOVASNTBSCertificate::isSameClass(key);
        case IssuerAndSerial: return ZOVASNIssuerAndSerialNumber::isSameClass(key);
        case Subject: return ZOVASNx500Name::isSameClass(key);
        case PublicKey: return ZOVASNSubjectPublicKeyInfo::isSameClass(key);
    }
    return false;
}

// Items drop the terminator that some programs write with a label.
std::string_view trimmed(Bytes label) {
    const std::string_view text = asText(label);
    // For an empty label, or one of terminators alone, find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the result is empty. "CA\0\0" gives 1 + 1 = 2 characters. The view points
    // into the caller's bytes and must not outlive them.
    return text.substr(0, text.find_last_not_of('\0') + 1);
}

ZOVBuffer labelDer(const Entry& entry) {
    if (entry.label.empty()) return {};
    ZOVASNUTF8String label;
    ZOVASNUtility::setUTF8String(label, ZOVBuffer(entry.label));
    return ZOVASNUtility::getDEREncoding(label);
}

template <class Item>
std::unique_ptr<Item> itemOf(const Token& token, const Entry& entry) {
    // An entry without a label passes on an empty buffer, not the encoding of an empty string.
    const ZOVBuffer label = labelDer(entry);
    if constexpr (std::same_as<Item, ZOVCertItem>) {
        return std::make_unique<Item>(entry.der, label);
    } else {
        // The key is a record that names the token and the CKA_ID, so no private key material is
        // read to list a pair or a request.
        const ZOVKeyItem key(keyRecord(token, entry.id, entry.tbs()), label);
        if constexpr (std::same_as<Item, ZOVKeyCertItem>) {
            return std::make_unique<Item>(key, ZOVCertItem(entry.der, label));
        } else {
            return std::make_unique<Item>(key, *entry.certificate, label);
        }
    }
}

// One damaged object must not put all the others out of reach.
void passOver(const ZOVASNException& failure) { ZOV_TRACE_EXCEPTION(ZOVTrace::PKCS11, failure); }

}  // namespace

// Both values are encoded afresh and compared as bytes. If either cannot be encoded the answer is
// false, so a broken value matches nothing, not even itself.
bool haveSameDer(const ZOVASNObject& a, const ZOVASNObject& b) {
    ZOVASNBuffer first, second;
    return a.write(first) == 0 && b.write(second) == 0 && ZOVASNCBuffer::compare(first, second) == 0;
}

Entry::Entry(const ZOVString& labelText, const ZOVBuffer& certificateDER)
    : label(labelText), der(certificateDER), certificate(std::make_unique<ZOVASNx509Certificate>()) {
    ZOVCertItem(der, {}).getCertificate(*certificate);
    isPlaceholder = ZOVKeyCertReqItem::isCertRequestCertificate(*certificate);
}

std::vector<Entry> readEntries(const Token& token, bool withKeys) {
    // Keys and certificates are read under one lock, so that hasKey fits the certificates listed
    // with it. The mutex is recursive, which lets Change call this while it holds the lock itself.
    const auto held = token.lock();
    std::set<ZOVBuffer, BufferLess> keyIds;
    if (withKeys) {
        for (const CK_OBJECT_HANDLE key : token.find(objectsOf(CKO_PRIVATE_KEY)))
            keyIds.insert(token.read(key, CKA_ID));
        // The empty identifier is the default, and ties nothing together.
        keyIds.erase(ZOVBuffer());
    }

    std::vector<Entry> entries;
    for (const CK_OBJECT_HANDLE handle : token.find(objectsOf(CKO_CERTIFICATE))) {
        try {
            // If the constructor throws, emplace_back leaves the vector as it was, so a damaged
            // certificate adds no half-filled entry. Only decoding failures are passed over; other
            // exceptions end the whole reading. The reference is good for this round only, as the
            // next emplace_back may move the entries.
            Entry& entry = entries.emplace_back(ZOVString(trimmed(token.read(handle, CKA_LABEL).bytes())),
                                                token.read(handle, CKA_VALUE));
            entry.handle = handle;
            // Without withKeys the identifier stays empty and keyIds has no members, so hasKey
            // comes out false. With it, a certificate whose CKA_ID is empty has no key either,
            // because the empty identifier was erased above.
            if (withKeys) entry.id = token.read(handle, CKA_ID);
            entry.hasKey = keyIds.contains(entry.id);
        } catch (const ZOVASNException& failure) {
            passOver(failure);
        }
    }
    return entries;
}

Query::Query(ZOVDataStore::CertUniqueIndex index, const ZOVASNObject& key) : Query(kUniqueFields, index, key) {}
Query::Query(ZOVDataStore::KeyCertUniqueIndex index, const ZOVASNObject& key) : Query(kUniqueFields, index, key) {}
// The shortened span is what limits requests: value 1 would be Signature for a certificate, but
// here it is out of range and throws.
Query::Query(ZOVDataStore::KeyCertReqUniqueIndex index, const ZOVASNObject& key)
    : Query(std::span(kUniqueFields).first(1), index, key) {}
Query::Query(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key) : Query(kMultiFields, index, key) {}
Query::Query(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key) : Query(kMultiFields, index, key) {}
Query::Query(ZOVDataStore::KeyCertReqMultiIndex index, const ZOVASNObject& key)
    : Query(std::span(kMultiFields).first(2), index, key) {}

// Only the key's address is kept, so the key must outlive the query.
Query::Query(std::span<const Field> fields, int index, const ZOVASNObject& key) : key_(&key) {
    if (index < 0 || static_cast<size_t>(index) >= fields.size()) fail(ZOV_ERR_INVALID_ARGUMENT, "Unknown index");
    field_ = fields[static_cast<size_t>(index)];
    if (!fits(field_, key)) fail(ZOV_ERR_INVALID_ARGUMENT, "The key is not of the class that the index takes");
}

bool Query::matches(const Entry& entry) const {
    const ZOVASNTBSCertificate& tbs = entry.tbs();
    switch (field_) {
        // A default query has a null key_, which is harmless because All returns before anything
        // reads it.
        case All: return true;
        case Label:
            return key_->is_present() &&
                   trimmed(static_cast<const ZOVASNUTF8String*>(key_)->bytes()) == entry.label.view();
        case Signature: return haveSameDer(*key_, entry.certificate->signatureValue);
        // This leaves out the signature, so it also finds a certificate with the same contents
        // that was signed differently.
        case Unsigned: return haveSameDer(*key_, tbs);
        case IssuerAndSerial: {
            const auto& id = *static_cast<const ZOVASNIssuerAndSerialNumber*>(key_);
            // Issuers are compared as names, just as Change::refuseRepeats does, so a search and
            // the check for repeats agree on what counts as the same issuer and serial number.
            return haveSameDer(id.serialNumber, tbs.serialNumber) &&
                   ZOVASNx500Name::compare(id.issuer, tbs.issuer) == 0;
        }
        case Subject: return ZOVASNx500Name::compare(*static_cast<const ZOVASNx500Name*>(key_), tbs.subject) == 0;
        case PublicKey: return haveSameDer(*key_, tbs.subjectPublicKeyInfo);
    }
    return false;
}

template <class Item>
std::deque<std::unique_ptr<Item>> findItems(const Token& token, const Query& query) {
    std::deque<std::unique_ptr<Item>> items;
    // Certificate items are read without keys, which spares the search for private keys and gives
    // the same list before and after a login.
    for (const Entry& entry : readEntries(token, !std::same_as<Item, ZOVCertItem>)) {
        try {
            if (entry.is<Item>() && query.matches(entry)) items.push_back(itemOf<Item>(token, entry));
        } catch (const ZOVASNException& failure) {
            passOver(failure);
        }
    }
    return items;
}

// The template's body is visible in this file only, so an Item without a line here would fail to
// link.
template std::deque<std::unique_ptr<ZOVCertItem>> findItems(const Token&, const Query&);
template std::deque<std::unique_ptr<ZOVKeyCertItem>> findItems(const Token&, const Query&);
template std::deque<std::unique_ptr<ZOVKeyCertReqItem>> findItems(const Token&, const Query&);

}  // namespace zov::cryptoki
