// Inserting, updating and deleting in the PKCS #12 store.
//
// Bags are tied by name or by identifier, and nothing else in the file says which key is whose. So an insertion must
// not tie a certificate to a stranger's key, nor hide a key behind a certificate; and a deletion must not take along a
// key that merely shares a name.
#include <zov/pkcs12/zovp12datastore.h>

#include "pkcs12/labels.h"
#include "pkcs12/views.h"
#include "store/keyitem.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>

using namespace zov::p12;

namespace {

constexpr char kSource[] = "zovp12datastore";

template <class Entry>
bool isAmong(const Selection<Entry>& selection, const Entry* entry) {
    return std::find(selection.begin(), selection.end(), entry) != selection.end();
}

template <class Entry>
int removeAll(Catalog& catalog, const Selection<Entry>& selection) {
    for (const Entry* entry : selection) catalog.remove(*entry);
    return static_cast<int>(selection.size());
}

// The scheme of a new key: that of the certificates, unless it has 40 bits, which would not protect a private key at
// all, or is one that is only read.
ZOVASNOID::Type schemeForKeys(ZOVASNOID::Type certificates) {
    switch (certificates) {
        case ZOVASNOID::PKCS12pbeWithSHAAnd40BitRC2CBC:
        case ZOVASNOID::PKCS12pbeWithSHAAnd40BitRC4:
        case ZOVASNOID::PKCS12pbeWithSHAAnd2KeyTripleDESCBC:
        case ZOVASNOID::PKCS12pbeWithSHAAnd128BitRC2CBC: return ZOVP12DataStoreImpl::DefaultEncryptionAlgorithm;
        default: return certificates;
    }
}

[[noreturn]] void refuseLabel() { ZOV_THROW(ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL); }

bool fits(const ZOVP12DataStoreImpl& store, const ZOVASNSubjectPublicKeyInfo& publicKey, const ZOVKeyItem& key) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    key.getKeyInfo(info);
    return store.isPrivateComponentOf(publicKey, info);
}

bool haveOneKey(const Certificate& a, const Certificate& b) {
    return ZOVASNObject::compare(*a.publicKey(), *b.publicKey()) == 0;
}

// In the form in which it comes back out of a bag.
ZOVKRYKey storedForm(const ZOVKeyItem& key) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    key.getKeyInfo(info);
    return ZOVKRYKey(info);
}

// Comes before a certificate with these attributes is added along with `key`. A lone key that is tied to it would no
// longer show as an item, which is harmless only if it is that same key.
void absorbLoneKeys(Catalog& catalog, const Attributes& certificate, const ZOVKeyItem& key) {
    for (const Key* tied : catalog.keysTiedTo(certificate)) {
        if (!catalog.ownersOf(*tied).empty()) continue;
        if (!tied->holds(storedForm(key))) refuseLabel();
        catalog.remove(*tied);
    }
}

// Comes after a certificate and its key were added. No other certificate may have gained that key by its name alone.
void checkNewOwners(const ZOVP12DataStoreImpl& store, Catalog& catalog, const ZOVKeyItem& key) {
    const Certificate& newCertificate = catalog.certificates().rbegin()->second;
    const Key& newKey = catalog.lastShroudedKey();
    const Key* const found = catalog.keyOf(newCertificate.bag);
    if (found != &newKey && !found->holds(storedForm(key))) refuseLabel();
    for (const Certificate* owner : catalog.ownersOf(newKey)) {
        if (owner != &newCertificate && !fits(store, *owner->publicKey(), key)) refuseLabel();
    }
}

// The strongest tie among the certificates that stay and have `key` as their own.
Tie remainingClaim(Catalog& catalog, const Key& key, const Selection<Certificate>& leaving) {
    Tie claim = Tie::kNone;
    for (const Certificate* owner : catalog.ownersOf(key)) {
        if (!isAmong(leaving, owner)) claim = std::max(claim, tieBetween(owner->bag, key.bag));
    }
    return claim;
}

// The certificates that go with a pair: its own, and those of the same name unless they have a key of their own.
Selection<Certificate> certificatesOfPair(Catalog& catalog, const ZOVKeyCertItem& pair, const ZOVASNBMPString& name) {
    Selection<Certificate> leaving = catalog.copiesOf(*pair.getCertificate());
    const bool byNameAlone = leaving.empty();
    Selection<Key> ownKeys;
    for (const Certificate* copy : leaving) ownKeys.push_back(catalog.keyOf(copy->bag));

    for (const Certificate* named : catalog.certificatesTiedTo(Attributes(name))) {
        if (named->isPlaceholder || isAmong(leaving, named)) continue;
        const Key* const key = catalog.keyOf(named->bag);
        if (byNameAlone || !key || isAmong(ownKeys, key)) leaving.push_back(named);
    }
    return leaving;
}

// The keys that go with these certificates: those with the identifier if there are any, else those with the name.
Selection<Key> keysOfPair(Catalog& catalog, const Selection<Certificate>& leaving, const ZOVASNBMPString& name) {
    Selection<Key> keys;
    for (const Certificate* certificate : leaving) {
        const Key* const own = catalog.keyOf(certificate->bag);
        const Tie ownTie = own ? tieBetween(certificate->bag, own->bag) : Tie::kNone;
        for (const Key* key : catalog.keysTiedTo(own ? Attributes(certificate->bag) : Attributes(name))) {
            if (isAmong(keys, key)) continue;
            if (ownTie >= Tie::kId && tieBetween(certificate->bag, key->bag) < Tie::kId) continue;
            // A key that two certificates share on equal terms goes with either.
            if (remainingClaim(catalog, *key, leaving) <= (key == own ? ownTie : Tie::kNone)) keys.push_back(key);
        }
    }
    return keys;
}

// The keys that go with a request: its own, and the first that is stored in the other form and tied to it as well.
// Giving up a request must not cost a pair, or another request, its key.
Selection<Key> keysOfRequest(Catalog& catalog, const Certificate& placeholder, const Key& own) {
    const Tie ownTie = tieBetween(placeholder.bag, own.bag);
    const auto needsIt = [&](const Certificate* owner) {
        return owner != &placeholder && (tieBetween(owner->bag, own.bag) >= ownTie || haveOneKey(*owner, placeholder));
    };
    Selection<Key> keys;
    if (std::ranges::none_of(catalog.ownersOf(own), needsIt)) keys.push_back(&own);
    for (const Key* key : catalog.keysTiedTo(placeholder.bag)) {
        if (key->isShrouded() == own.isShrouded() || !catalog.ownersOf(*key).empty()) continue;
        if (tieBetween(placeholder.bag, key->bag) < std::min(ownTie, Tie::kId)) continue;
        keys.push_back(key);
        break;
    }
    return keys;
}

// The keys that go by this name. Where a pair and its renewal share it, `meant` tells whose key is to go.
Selection<Key> keysOfLabel(Catalog& catalog, const ZOVASNBMPString& name, const ZOVKRYKey& meant) {
    Selection<Key> keys = catalog.keysTiedTo(Attributes(name));
    const auto isMeant = [&](const Key* key) { return key->holds(meant); };
    if (keys.size() < 2 || std::ranges::none_of(keys, isMeant)) return keys;

    const bool aloneMeant = std::ranges::any_of(keys, [&](auto* key) { return catalog.isAlone(*key) && isMeant(key); });
    std::erase_if(keys, [&](auto* key) { return !catalog.ownersOf(*key).empty() && (aloneMeant || !isMeant(key)); });
    return keys;
}

// Comes after this certificate lost its key. It must not fall back on the key of a stranger with the same name.
void checkFormerOwner(Catalog& catalog, const Certificate& owner) {
    const Key* const next = catalog.keyOf(owner.bag);
    if (!next || std::ranges::all_of(catalog.ownersOf(*next), [&](auto* other) { return haveOneKey(*other, owner); })) {
        return;
    }
    if (!owner.isPlaceholder) refuseLabel();
    // Without its key, a request is no item anyway.
    catalog.remove(owner);
}

}  // namespace

/// Undoes what was done to the lists and to the store's state in its lifetime, unless it is kept. Changes nest.
class ZOVP12DataStoreImpl::Change {
public:
    explicit Change(ZOVP12DataStoreImpl& store)
        : store_(store), transaction_(store.pfx_), revision_(store.catalog_->revision()), wasDirty_(store.dirty_) {}
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change() {
        store_.dirty_ = kept_ || wasDirty_;
        if (!kept_ && store_.catalog_->revision() != revision_) store_.catalog_->forget();
    }

    void keep() {
        transaction_.keep();
        kept_ = true;
    }

private:
    ZOVP12DataStoreImpl& store_;
    ZOVASNPFX::Transaction transaction_;
    unsigned long revision_;
    bool wasDirty_;
    bool kept_ = false;
};

// Runs `steps`, all or nothing: their result 0, or an exception, leaves the store as it was.
template <class Steps>
int ZOVP12DataStoreImpl::change(bool commit, Steps steps) {
    refuseIfReadOnly();
    int result = 0;
    {
        Change pending(*this);
        result = steps();
        if (result == 0) return 0;
        pending.keep();
    }
    if (commit) commitCurrentVersion();
    return result;
}

// Appending bags

int ZOVP12DataStoreImpl::insertCert(const ZOVCertItem& item, bool trusted) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertCert");
    ZOVASNBMPString name;
    ZOV_RETURN_IF_ERROR(toFriendlyName(item, name));
    ZOVASNOctetString keyId;
    generateKeyId(*item.getCertificate(), keyId);
    Change pending(*this);
    catalog().add(item.getCertificateDER(), name, keyId, trusted);
    pending.keep();
    return 0;
}

int ZOVP12DataStoreImpl::insertKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId, bool shrouded) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertKey()");
    return shrouded ? insertEncryptedPrivKey(item, keyId) : insertPrivKey(item, keyId);
}

int ZOVP12DataStoreImpl::insertEncryptedPrivKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertEncryptedPrivKey");
    ZOVASNBMPString name;
    ZOV_RETURN_IF_ERROR(toFriendlyName(item, name));
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    item.getKeyInfo(key);
    ZOVASNEncryptedPrivateKeyInfo shrouded;
    ZOVKRYUtility::getEncryptedPrivateKeyInfo(schemeForKeys(encryptionAlgorithm_), key, password_.getPassword().get(),
                                              shrouded, nullptr);
    Change pending(*this);
    catalog().add(shrouded, name, keyId);
    pending.keep();
    return 0;
}

int ZOVP12DataStoreImpl::insertPrivKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertPrivKey");
    ZOVASNBMPString name;
    ZOV_RETURN_IF_ERROR(toFriendlyName(item, name));
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    ZOVKRYUtility::convertPrivateKey(item.getKey(), key);
    Change pending(*this);
    catalog().add(key, name, keyId);
    pending.keep();
    return 0;
}

int ZOVP12DataStoreImpl::insertCertReq(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertCertReq");
    ZOVKeyCertReqItem copy(item);
    ZOVASNCertificationRequest request;
    try {
        copy.getCertificationRequest(request);
    } catch (const ZOVException&) {
        copy.signCertificationRequest(getAlgorithmFactory());
        copy.getCertificationRequest(request);
    }
    const ZOVKeyItem key = copy.getPrivateKeyItem();
    ZOVASNx509Certificate placeholder;
    ZOVKeyCertReqItem::buildCertReqCertificate(placeholder, request.signatureAlgorithm, request, key.getKey(),
                                               *getAlgorithmFactory());

    Change pending(*this);
    if (const int status = insertCert(ZOVCertItem(placeholder, item.getLabelDER()), false)) {
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unable to insert certificate request into keystore.");
        return status;
    }
    ZOVASNOctetString keyId;
    catalog().certificates().rbegin()->second.bag.getLocalKeyId(keyId);
    ZOV_RETURN_IF_ERROR(insertKey(key, keyId, true));
    pending.keep();
    return 0;
}

// Inserting

int ZOVP12DataStoreImpl::insertItem(const ZOVKeyCertItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertItem(ZOVKeyCertItem&)");
    return change(commit, [&] {
        const ZOVCertItem certificate = item.getCertItem();
        const ZOVKeyItem key = item.getKeyItem();
        contains(certificate);
        ZOVASNBMPString name;
        if (toFriendlyName(item, name) != 0) return false;
        ZOVASNOctetString keyId;
        generateKeyId(*certificate.getCertificate(), keyId);

        absorbLoneKeys(catalog(), {name, keyId}, key);
        if (insertCert(certificate, false) != 0 || insertKey(key, keyId, true) != 0) return false;
        checkNewOwners(*this, catalog(), key);
        return true;
    });
}

int ZOVP12DataStoreImpl::insertItem(const ZOVKeyCertReqItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertItem");
    return change(commit, [&] {
        contains(item);
        const ZOVKeyItem key = item.getPrivateKeyItem();
        if (ZOVASNBMPString name; toFriendlyName(item, name) == 0) absorbLoneKeys(catalog(), Attributes(name), key);
        if (insertCertReq(item) != 0) return false;
        checkNewOwners(*this, catalog(), key);
        return true;
    });
}

int ZOVP12DataStoreImpl::insertItem(const ZOVCertItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertItem(ZOVCertItem&)");
    return change(commit, [&] {
        // The decoded certificate stays with a copy, and not with each of the caller's items.
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        const ZOVCertItem certificate(item);
        contains(certificate);
        const ZOVASNTBSCertificate& tbs = certificate.getCertificate()->tbsCertificate;

        for (const Key* key : catalog().keysThatMayFit(tbs.subjectPublicKeyInfo)) {
            if (!fits(*this, tbs.subjectPublicKeyInfo, key->item())) continue;
            const ZOVBuffer label = certificateLabel(key->bag.friendlyName, tbs.subject);
            const auto pair = makePair(item.getCertificateDER(), key->item(), label);
            if (!catalog().isTiedToCertificate(*key)) catalog().remove(*key);
            return pair && insertItem(*pair, false) != 0;
        }

        if (insertCert(certificate, true) != 0) return false;
        // A key with the identifier was stored with this very certificate, though no signature can show that they fit.
        const zov::pfx::CertificateBag& bag = catalog().certificates().rbegin()->second.bag;
        const Key* const key = catalog().keyOf(bag);
        if (key && tieBetween(bag, key->bag) == Tie::kName) refuseLabel();
        return true;
    });
}

int ZOVP12DataStoreImpl::insertItem(const ZOVKeyItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertItem(ZOVKeyItem&)");
    return change(commit, [&] {
        for (const Certificate* certificate : catalog().certificatesThatMayFit(storedForm(item))) {
            if (!fits(*this, *certificate->publicKey(), item)) continue;
            ZOVASNBMPString name;
            certificate->bag.getFriendlyName(name);
            const auto pair = makePair(certificate->bag.encoding(), item, certificateLabel(name, certificate->bag));
            catalog().remove(*certificate);
            return pair && insertItem(*pair, false) != 0;
        }

        if (insertKey(item, ZOVASNOctetString(), true) != 0) return false;
        if (catalog().isTiedToCertificate(catalog().lastShroudedKey())) refuseLabel();
        return true;
    });
}

int ZOVP12DataStoreImpl::insertItem(const ZOVStoreItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "insertItem(ZOVStoreItem&)");
    if (dynamic_cast<const ZOVEncKeyItem*>(&item)) return 0;
    if (const auto* pair = dynamic_cast<const ZOVEncKeyCertItem*>(&item)) {
        return insertItem(
            ZOVKeyCertItem(zov::decryptKey(pair->getEncKeyInfo(), password_.getPassword()), pair->getCertItem()));
    }
    if (const auto* pending = dynamic_cast<const ZOVEncKeyCertReqItem*>(&item)) {
        const ZOVKeyItem key =
            zov::decryptKey(pending->getPrivateEncKeyItem().getEncKeyInfo(), password_.getPassword());
        ZOVASNCertificationRequest request;
        pending->getCertificationRequest(request);
        return insertItem(ZOVKeyCertReqItem(ZOVKeyItem(key.getKey(), item.getLabelDER()), request));
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unknown ZOVStoreItem type" << item.getInstanceName());
    return 0;
}

int ZOVP12DataStoreImpl::insertItem(const ZOVCrlItem&) { return 0; }
int ZOVP12DataStoreImpl::insertItem(const ZOVCertItem& item) { return insertItem(item, true); }
int ZOVP12DataStoreImpl::insertItem(const ZOVKeyCertItem& item) { return insertItem(item, true); }
int ZOVP12DataStoreImpl::insertItem(const ZOVKeyCertReqItem& item) { return insertItem(item, true); }
int ZOVP12DataStoreImpl::insertItem(const ZOVKeyItem& item) { return insertItem(item, true); }

// Deleting

int ZOVP12DataStoreImpl::deleteItem(const ZOVCertItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "deleteItem(ZOVCertItem&)");
    return change(commit, [&] { return removeAll(catalog(), catalog().copiesOf(*item.getCertificate())); });
}

int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "deleteItem(ZOVKeyItem&)");
    return change(commit, [&] {
        ZOVASNBMPString name;
        if (toFriendlyName(item, name) != 0) return 0;
        const Selection<Key> keys = keysOfLabel(catalog(), name, item.getKey());
        Selection<Certificate> owners;
        for (const Key* key : keys) std::ranges::copy(catalog().ownersOf(*key), std::back_inserter(owners));
        const int removed = removeAll(catalog(), keys);
        for (const Certificate* owner : owners) checkFormerOwner(catalog(), *owner);
        return removed;
    });
}

int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyCertItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "deleteItem(ZOVKeyCertItem&)");
    return change(commit, [&] {
        ZOVASNBMPString name;
        if (toFriendlyName(item, name) != 0) return 0;
        const Selection<Certificate> certificates = certificatesOfPair(catalog(), item, name);
        const Selection<Key> keys = keysOfPair(catalog(), certificates, name);
        const auto hasKey = [&](const Certificate* entry) { return catalog().keyOf(entry->bag) != nullptr; };
        if (keys.empty() && std::ranges::none_of(certificates, hasKey)) return 0;
        for (const Certificate* certificate : certificates) {
            if (certificate->bag.id()) continue;
            ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Warning, couldn't retrieve localKeyId.");
        }
        removeAll(catalog(), certificates);
        // The pair is gone even if its key has to stay for another item, and 0 would say that nothing changed.
        return std::max(removeAll(catalog(), keys), 1);
    });
}

int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyCertReqItem& item, bool commit) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "deleteItem(ZOVKeyCertReqItem)");
    return change(commit, [&] {
        ZOVASNBMPString name;
        if (toFriendlyName(item, name) != 0) return false;
        for (const Certificate* entry : catalog().certificatesTiedTo(Attributes(name))) {
            const Key* const key = entry->isPlaceholder ? catalog().keyOf(entry->bag) : nullptr;
            if (!key) continue;
            if (!entry->bag.id()) {
                ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unable to compare items by keyId using friendly name only.");
            }
            removeAll(catalog(), keysOfRequest(catalog(), *entry, *key));
            catalog().remove(*entry);
            return true;
        }
        return false;
    });
}

int ZOVP12DataStoreImpl::deleteItem(const ZOVCrlItem&) { return 0; }
int ZOVP12DataStoreImpl::deleteItem(const ZOVCertItem& item) { return deleteItem(item, true); }
int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyCertItem& item) { return deleteItem(item, true); }
int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyCertReqItem& item) { return deleteItem(item, true); }
int ZOVP12DataStoreImpl::deleteItem(const ZOVKeyItem& item) { return deleteItem(item, true); }

// Updating

template <class Item>
int ZOVP12DataStoreImpl::replace(const Item& oldItem, const Item& newItem, const char* notFound) {
    return change(true, [&] {
        if (deleteItem(oldItem, false) != 0) return insertItem(newItem, false);
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, notFound);
        return 0;
    });
}

int ZOVP12DataStoreImpl::updateItem(const ZOVCrlItem&, const ZOVCrlItem&) { return 0; }

int ZOVP12DataStoreImpl::updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem(ZOVCertItem&, ZOVCertItem&)");
    return replace(oldItem, newItem, "Unable to update keystore, restoring previous state.");
}

int ZOVP12DataStoreImpl::updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem(ZOVKeyCertItem&, ZOVKeyCertItem&)");
    return replace(oldItem, newItem, "Unable to update keystore, restoring previous state.");
}

int ZOVP12DataStoreImpl::updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem(ZOVKeyCertReqItem&, ZOVKeyCertReqItem&)");
    return replace(oldItem, newItem, "Unable to update keystore.");
}

int ZOVP12DataStoreImpl::updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem(ZOVKeyItem&, ZOVKeyItem&)");
    return replace(oldItem, newItem, "Unable to update keystore");
}

int ZOVP12DataStoreImpl::updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem(ZOVKeyCertReqItem&, ZOVCertItem&)");
    return change(true, [&] {
        const ZOVKeyCertItem pair(request.getPrivateKeyItem(), certificate);
        return deleteItem(request, false) != 0 && insertItem(pair, false) != 0;
    });
}
