// The steps of a change to a token.
#include "change.h"

#include "factory.h"
#include "keys.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>

namespace zov::cryptoki {
namespace {

constexpr unsigned long kIdLength = 20;

// Not derived from the public key, so that a new object never joins a pair that it was not given with.
ZOVBuffer newId() { return ZOVKRYUtility::generateRandomData(kIdLength, nullptr, nullptr); }

bool isSame(const ZOVBuffer& a, const ZOVBuffer& b) { return a.compare(b) == 0; }

bool haveSameKey(const Entry& a, const Entry& b) {
    return haveSameDer(a.tbs().subjectPublicKeyInfo.subjectPublicKey, b.tbs().subjectPublicKeyInfo.subjectPublicKey);
}

[[noreturn]] void refuseKey() { fail(ZOVPKCS11_ERR_INVALID_KEY, "The certificate or request is for another key"); }

Attributes labelOf(const Entry& entry) {
    Attributes attributes;
    attributes.add(CKA_LABEL, asBytes(entry.label.view()));
    return attributes;
}

Attributes objectFor(CK_OBJECT_CLASS objectClass, const Entry& entry, const ZOVBuffer& id) {
    Attributes attributes = objectsOf(objectClass, id);
    attributes.add(CKA_LABEL, asBytes(entry.label.view()));
    attributes.add(CKA_SUBJECT, ZOVASNUtility::getDEREncoding(entry.tbs().subject).bytes());
    return attributes;
}

Attributes certificateObject(const Entry& entry) {
    Attributes attributes = objectFor(CKO_CERTIFICATE, entry, entry.id);
    attributes.addFlag(CKA_PRIVATE, false)
        .add(CKA_ISSUER, ZOVASNUtility::getDEREncoding(entry.tbs().issuer).bytes())
        .add(CKA_SERIAL_NUMBER, ZOVASNUtility::getDEREncoding(entry.tbs().serialNumber).bytes())
        .add(CKA_VALUE, entry.der.bytes());
    return attributes;
}

bool isSigned(const ZOVKeyCertReqItem& item, ZOVASNCertificationRequest& request) {
    try {
        item.getCertificationRequest(request);
        return true;
    } catch (const ZOVASNException& e) {
        if (e.getError() != ASN_VALUE_NOT_SET) throw;
        return false;
    }
}

}  // namespace

Change::Change(std::shared_ptr<Token> token) : token_(std::move(token)), lock_(token_->lock()) {
    if (token_->isReadOnly()) fail(ZOVPKCS11_ERR_TOKENFUNCTION_FAILED, "The token is write-protected");
    entries_ = readEntries(*token_, true);
    // A key and a certificate; with the room at hand, noting them cannot fail.
    uncommitted_.reserve(2);
}

Change::~Change() {
    for (const CK_OBJECT_HANDLE object : uncommitted_) token_->tryDestroy(object);
}

bool Change::update(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    const Entry* const old = locate(request);
    if (!old) return false;
    Draft draft = describe(certificate);
    if (draft.entry.label.empty()) draft.entry.label = old->label;
    draft.key = keyRecord(*token_, old->id, old->tbs());
    put(std::move(draft), old);
    return true;
}

// What an item is to become

Change::Draft Change::describe(const ZOVCertItem& item) const {
    Draft draft{Entry(item.getLabelAsString(), item.getCertificateDER()), {}};
    if (draft.entry.isPlaceholder) fail(ZOV_ERR_INVALID_ARGUMENT, "The certificate is the placeholder of a request");
    return draft;
}

Change::Draft Change::describe(const ZOVKeyCertItem& item) const {
    Draft draft = describe(item.getCertItem());
    draft.key = item.getKey();
    return draft;
}

Change::Draft Change::describe(const ZOVKeyCertReqItem& item) const {
    token_->requireLogin();
    // The key may be on the token already, or still in software.
    ZOVKRYCompositeAlgorithmFactory signer;
    signer.attachImpl(makeFactory(token_));
    signer.attachImpl(
        std::unique_ptr<ZOVKRYAlgorithmFactory>(ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate()));

    ZOVASNCertificationRequest request;
    if (!isSigned(item, request)) {
        ZOVKeyCertReqItem copy = item;
        copy.signCertificationRequest(&signer);
        copy.getCertificationRequest(request);
    }
    const ZOVKRYKey key = item.getPrivateKeyItem().getKey();
    ZOVASNx509Certificate placeholder;
    ZOVKeyCertReqItem::buildCertReqCertificate(placeholder, request.signatureAlgorithm, request, key, signer);
    return {Entry(item.getLabelAsString(), ZOVASNUtility::getDEREncoding(placeholder)), key};
}

// Finding the item to change

// By content. Other programs may have written one certificate twice, and then the label decides.
template <class Match>
const Entry* Change::locate(const ZOVStoreItem& item, const Match& match) const {
    // Without a login nothing shows which certificates have keys.
    token_->requireLogin();
    const ZOVString label = item.getLabelAsString();
    const Entry* found = nullptr;
    for (const Entry& entry : entries_) {
        if (match(entry) && (!found || entry.label == label)) found = &entry;
    }
    return found;
}

const Entry* Change::locate(const ZOVCertItem& item) const {
    const ZOVBuffer der = item.getCertificateDER();
    return locate(
        item, [&](const Entry& entry) { return entry.is<ZOVCertItem>() && !entry.hasKey && isSame(entry.der, der); });
}

const Entry* Change::locate(const ZOVKeyCertItem& item) const {
    const ZOVBuffer der = item.getCertItem().getCertificateDER();
    return locate(item, [&](const Entry& entry) { return entry.is<ZOVKeyCertItem>() && isSame(entry.der, der); });
}

const Entry* Change::locate(const ZOVKeyCertReqItem& item) const {
    ZOVASNCertificationRequestInfo info;
    item.getCertificationRequestInfo(info);
    return locate(item, [&](const Entry& entry) {
        return entry.is<ZOVKeyCertReqItem>() && haveSameDer(entry.tbs().subjectPublicKeyInfo, info.subjectPKInfo) &&
               haveSameDer(entry.tbs().subject, info.subject);
    });
}

// Writing

void Change::put(Draft draft, const Entry* old) {
    Entry& entry = draft.entry;
    refuseRepeats(entry, old);
    if (draft.key) {
        entry.id = placeKey(draft, old);
    } else {
        entry.id = old ? old->id : newId();
    }
    const bool keepsId = old && isSame(entry.id, old->id);
    std::vector<CK_OBJECT_HANDLE> keptKeys;
    if (keepsId && old->hasKey) keptKeys = token_->find(objectsOf(CKO_PRIVATE_KEY, entry.id));

    if (keepsId && isSame(entry.der, old->der)) {
        token_->change(old->handle, labelOf(entry));
    } else {
        uncommitted_.push_back(token_->create(certificateObject(entry)));
        if (keepsId) {
            token_->destroy(old->handle);
        } else if (old) {
            erase(*old);
        }
    }
    uncommitted_.clear();

    // Only for the sake of other programs' listings, so a token that refuses has still made the change.
    for (const CK_OBJECT_HANDLE key : keptKeys) token_->tryChange(key, labelOf(entry));
}

void Change::refuseRepeats(const Entry& entry, const Entry* old) const {
    // A placeholder whose key is gone is no item, and could never be deleted to make room.
    const bool keysInSight = !token_->awaitsLogin();
    const auto refuse = [&](int error, const char* message, const auto& clashes) {
        for (const Entry& other : entries_) {
            if (&other == old || (other.isPlaceholder && keysInSight && !other.hasKey)) continue;
            if (clashes(other)) fail(error, message);
        }
    };
    refuse(ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_LABEL, "The label is in use",
           [&](const Entry& other) { return !entry.label.empty() && other.label == entry.label; });
    if (entry.isPlaceholder) {
        refuse(ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_SIGNATURE, "A request for this key is on the token",
               [&](const Entry& other) { return other.isPlaceholder && haveSameKey(other, entry); });
        return;
    }
    refuse(ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_SIGNATURE, "The certificate is on the token", [&](const Entry& other) {
        return haveSameDer(other.certificate->signatureValue, entry.certificate->signatureValue);
    });
    refuse(ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_UNSIGNED_CERTIFICATE, "The certificate is on the token, signed otherwise",
           [&](const Entry& other) { return haveSameDer(other.tbs(), entry.tbs()); });
    refuse(ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_ISSUER_AND_SERIAL_NUMBER, "The issuer and serial number are in use",
           [&](const Entry& other) {
               return haveSameDer(other.tbs().serialNumber, entry.tbs().serialNumber) &&
                      ZOVASNx500Name::compare(other.tbs().issuer, entry.tbs().issuer) == 0;
           });
}

// Gives the CKA_ID of the draft's key, which it imports unless the key is on the token already.
ZOVBuffer Change::placeKey(const Draft& draft, const Entry* old) {
    token_->requireLogin();
    // The old key cannot be read back, so it is not given up for one that only claims to be a copy of it.
    const bool needsOldKey = old && haveSameKey(*old, draft.entry);
    if (draft.key->getFormat() != ZOVKRYKey::FORMAT_PKCS11) {
        const ZOVBuffer id = newId();
        Attributes key = objectFor(CKO_PRIVATE_KEY, draft.entry, id);
        addPrivateKey(key, *draft.key);
        if (needsOldKey &&
            !ZOVKRYUtility::checkKeyPair({ZOVKRYKey(old->tbs().subjectPublicKeyInfo), *draft.key}, nullptr)) {
            refuseKey();
        }
        uncommitted_.push_back(token_->create(key));
        return id;
    }

    const ZOVBuffer id = idInRecord(*token_, *draft.key);
    if (id.empty()) fail(ZOVPKCS11_ERR_INVALID_OBJECTID, "A key without a CKA_ID cannot be paired");
    findPrivateKey(*token_, id);
    if (needsOldKey && !isSame(id, old->id)) refuseKey();
    for (const Entry& other : entries_) {
        if (isSame(other.id, id) && !haveSameKey(other, draft.entry)) refuseKey();
    }
    return id;
}

// Destroying

// The certificate goes first: a token that refuses then still has the key.
void Change::erase(const Entry& entry) {
    const auto key = keyUsedOnlyBy(entry);
    token_->destroy(entry.handle);
    if (!key) return;
    try {
        destroyKey(*key, entry.id);
    } catch (const ZOVPKCS11Exception&) {
        // Without its certificate the key would stay on the token, where no store shows it.
        token_->create(certificateObject(entry));
        throw;
    }
}

// The token is asked, because a certificate that does not decode here may use the key too.
std::optional<CK_OBJECT_HANDLE> Change::keyUsedOnlyBy(const Entry& entry) const {
    if (!entry.hasKey || token_->find(objectsOf(CKO_CERTIFICATE, entry.id)).size() > 1) return {};
    return findPrivateKey(*token_, entry.id);
}

void Change::destroyKey(CK_OBJECT_HANDLE key, const ZOVBuffer& id) {
    const std::vector<CK_OBJECT_HANDLE> publicHalves = token_->find(objectsOf(CKO_PUBLIC_KEY, id));
    token_->destroy(key);
    for (const CK_OBJECT_HANDLE half : publicHalves) token_->tryDestroy(half);
}

}  // namespace zov::cryptoki
