// The PKCS #12 store's builders of items, and its tests for pairs and duplicates.
#include <zov/pkcs12/zovp12datastore.h>

#include "internal/x509/exactencoding.h"
#include "pkcs12/labels.h"
#include "pkcs12/views.h"
#include "pkcs12/zovasnpkcs12_internals.h"
#include "store/keyitem.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

using namespace zov::p12;

namespace {

// Turns certificates and keys into the items callers see, and decides which of them belong
// together or clash. Labels come first: nearly all builders derive one from the friendly name or
// the subject before making the item. processCertificate() and processKeyCertificate() ask the
// catalog whether a certificate has a key, and that answer selects the kind of item. The
// contains() overloads test an item against the catalog; those for certificates, pairs and
// requests report a clash by throwing, the one for keys by returning true.
constexpr char kSource[] = "zovp12datastore";

// Results of isStoreItemEquivalentOf(), which returns them as int. kDifferent also covers an item
// whose label can't be turned into a friendly name.
enum Equivalence { kDifferent = 0, kSameLabel = 1, kSameCertificate = 2 };

zov::pfx::CertificateBag bagOf(const ZOVASNP12CertificateBlob& entry) {
    return {zov::pfx::encodingOf(entry), entry.friendlyName, entry.localKeyId, entry.trusted};
}

}  // namespace

// Labels and identifiers

bool ZOVP12DataStoreImpl::isLabelEmpty(const ZOVASNBMPString& friendlyName) {
    const auto text = latin1Of(friendlyName);
    // A leading NUL makes the label empty whatever follows it: "\0abc" counts as empty, "a\0" does
    // not. So does a name that latin1Of() can't give as text.
    return !text || text->view().empty() || text->view().front() == '\0';
}

ZOVBuffer ZOVP12DataStoreImpl::labelFromFN(const ZOVASNBMPString& friendlyName) {
    return encodeLabel(latin1Of(friendlyName));
}

ZOVBuffer ZOVP12DataStoreImpl::labelFromFN(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject) {
    return certificateLabel(friendlyName, subject);
}

void ZOVP12DataStoreImpl::generateKeyId(const ZOVASNx509Certificate& certificate, ZOVASNOctetString& keyId) {
    // The id is the whole DER encoding of the signature, tag and length included. The same
    // certificate gives the same id each time, while a renewed one with another signature gets
    // another id, even for the same key.
    ZOVASNUtility::setASNOctetString(keyId, ZOVASNUtility::getDEREncoding(certificate.signatureValue));
}

bool ZOVP12DataStoreImpl::isCertRequestCertificate(const ZOVASNx509Certificate& certificate) {
    return ZOVKeyCertReqItem::isCertRequestCertificate(certificate);
}

// Builders. A new item is trusted from the start.

ZOVCertItem* ZOVP12DataStoreImpl::createCertItem(const ZOVASNx509Certificate& certificate,
                                                 const ZOVASNBMPString& friendlyName) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createCertItem");
    const ZOVBuffer label = certificateLabel(friendlyName, certificate.tbsCertificate.subject);
    // Without a label there is no item, so callers must test for null. They own what they get.
    return label.empty() ? nullptr : new ZOVCertItem(certificate, label);
}

ZOVCertItem* ZOVP12DataStoreImpl::createCertItem(const ZOVCertItemContainer& existing,
                                                 const ZOVASNx509Certificate& certificate,
                                                 const ZOVASNBMPString& friendlyName) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createCertItem - unique");
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    ZOVBuffer label = certificateLabel(friendlyName, tbs.subject);
    if (label.empty()) return nullptr;

    const auto hasLabel = [&](const ZOVCertItem* item) { return item->getLabelDER().compare(label) == 0; };
    // Only a label that did not come from the friendly name is changed. A certificate whose name
    // can be read keeps that name even if an existing item has it too.
    if (!latin1Of(friendlyName) && std::any_of(existing.begin(), existing.end(), hasLabel)) {
        const ZOVString serial = ZOVUtility::binaryToHexString(ZOVASNCBuffer(tbs.serialNumber.bytes()));
        // The serial number sets apart certificates with the same subject text: subject text "A"
        // and serial text "17" give "A:17". A subject without text gives ":17".
        label = encodeLabel(textOfName(tbs.subject).value_or("") + ":" + serial);
    }
    return new ZOVCertItem(certificate, label);
}

ZOVKeyItem* ZOVP12DataStoreImpl::createKeyItem(const ZOVASNBMPString& friendlyName, const ZOVASNPrivateKeyInfo& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createKeyItem");
    // A key has no subject to fall back on, so its label rests on the friendly name alone. The key
    // is converted only if there is a label.
    const ZOVBuffer label = keyLabel(friendlyName);
    return label.empty() ? nullptr : new ZOVKeyItem(ZOVKRYUtility::convertPrivateKey(key), label);
}

ZOVKeyCertItem* ZOVP12DataStoreImpl::createKeyCertItem(const ZOVASNx509Certificate& certificate,
                                                       const ZOVASNBMPString& friendlyName,
                                                       const ZOVASNP12PrivateKeyInfoBlob& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createKeyCertItem");
    const ZOVBuffer label = certificateLabel(friendlyName, certificate.tbsCertificate.subject);
    // The key item and the pair are given the same label, so either can be found by it.
    const ZOVKeyItem keyItem(ZOVKRYUtility::convertPrivateKey(key.privateKey), label);
    return makePair(zov::exactEncoding(certificate), keyItem, label).release();
}

ZOVKeyCertItem* ZOVP12DataStoreImpl::createKeyCertItem(const ZOVASNx509Certificate& certificate,
                                                       const ZOVASNBMPString& friendlyName,
                                                       const ZOVASNP12EncryptedPrivateKeyInfoBlob& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createKeyCertItem");
    const ZOVBuffer label = certificateLabel(friendlyName, certificate.tbsCertificate.subject);
    // This overload needs the store because the key opens with the password held in password_. The
    // plain one reads no member.
    return makePair(zov::exactEncoding(certificate), zov::decryptKey(key.encryptedPrivateKey, password_.getPassword()),
                    label)
        .release();
}

ZOVKeyCertReqItem* ZOVP12DataStoreImpl::createKeyCertReqItem(const ZOVASNBMPString& friendlyName,
                                                             const ZOVASNx509Certificate& placeholder,
                                                             const ZOVKeyItem& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createKeyCertReqItem");
    return new ZOVKeyCertReqItem(key, placeholder, certificateLabel(friendlyName, placeholder.tbsCertificate.subject));
}

void ZOVP12DataStoreImpl::processCertificate(const ZOVASNP12CertificateBlob* entry,
                                             std::unique_ptr<ZOVCertItem>& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "processCertificate");
    // Leaves item as it was for a null entry, for a request's placeholder, and for a certificate
    // that has a key, which processKeyCertificate() handles.
    if (!entry || isCertRequestCertificate(entry->certificate) || catalog().keyOf(*entry)) return;
    // The listing passed to build() holds only the address of this bag, so the bag must be a named
    // local that outlives the call.
    const zov::pfx::CertificateBag bag = bagOf(*entry);
    if (auto built = build<ZOVCertItem>({&bag, nullptr})) item = std::move(built);
}

void ZOVP12DataStoreImpl::processKeyCertificate(const ZOVASNP12CertificateBlob* entry,
                                                std::unique_ptr<ZOVKeyCertItem>& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "processKeyCertificate");
    if (!entry || isCertRequestCertificate(entry->certificate)) return;
    // The reverse of the test in processCertificate(): for the same catalog, an entry can fill at
    // most one of the two kinds of item.
    const Key* const key = catalog().keyOf(*entry);
    if (!key) return;
    const zov::pfx::CertificateBag bag = bagOf(*entry);
    if (auto built = build<ZOVKeyCertItem>({&bag, key})) item = std::move(built);
}

// Pairs

bool ZOVP12DataStoreImpl::isPrivateComponentOf(const ZOVASNP12CertificateBlob& entry,
                                               const ZOVASNP12PrivateKeyInfoBlob& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isPrivateComponentOf");
    // Any kind of tie will do; which one it is does not matter here.
    return tieBetween(entry, key) != Tie::kNone;
}

bool ZOVP12DataStoreImpl::isPrivateComponentOf(const ZOVASNP12CertificateBlob& entry,
                                               const ZOVASNP12EncryptedPrivateKeyInfoBlob& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isPrivateComponentOf");
    return tieBetween(entry, key) != Tie::kNone;
}

bool ZOVP12DataStoreImpl::isPrivateComponentOf(const ZOVASNSubjectPublicKeyInfo& publicKey,
                                               const ZOVASNPrivateKeyInfo& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isPrivateComponentOf");
    // Has no entries whose attributes could be compared, so it checks the two keys against each
    // other, with the store's algorithm factory.
    return ZOVKRYUtility::checkKeyPair(ZOVKRYKeyPair(ZOVKRYKey(publicKey), ZOVKRYKey(key)), getAlgorithmFactory());
}

// Duplicates

bool ZOVP12DataStoreImpl::isCertItemExists(const ZOVASNP12CertificateBlob& entry, std::set<ZOVString>& seen) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isCertItemExists");
    auto text = labelText(entry.friendlyName, entry.certificate.tbsCertificate.subject);
    // insert() both asks and records. The first certificate labelled "A" returns false and is
    // remembered, the second returns true. One without label text is never a duplicate and leaves
    // no trace in the set.
    if (!text || seen.insert(std::move(*text)).second) return false;
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Found duplicate Cert in ZOVCertItems");
    return true;
}

int ZOVP12DataStoreImpl::isStoreItemEquivalentOf(const ZOVASNP12CertificateBlob& entry, const ZOVCertItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isStoreItemEquivalentOf");
    ZOVASNBMPString name;
    if (toFriendlyName(item, name) != 0) return kDifferent;
    // The label is tried first, so an entry that matches in both label and certificate gives
    // kSameLabel, not kSameCertificate.
    if (tieBetween(Attributes(name), entry) != Tie::kNone) return kSameLabel;
    return ZOVASNObject::compare(*item.getCertificate(), entry.certificate) == 0 ? kSameCertificate : kDifferent;
}

bool ZOVP12DataStoreImpl::contains(const ZOVCertItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "contains(ZOVCertItem&)");
    ZOVASNBMPString name;
    // A label that can't become a friendly name ends the search before copies of the certificate
    // are looked for.
    if (toFriendlyName(item, name) != 0) return false;
    const auto named = catalog().certificatesTiedTo(Attributes(name));
    const auto copies = catalog().copiesOf(*item.getCertificate());

    // The first bag that clashes decides how.
    if (!named.empty() && (copies.empty() || named.front()->order <= copies.front()->order)) {
        // With the first named bag at order 5 and the first copy at 3, the signature error below
        // is thrown; at 3 and 5, this one. Equal orders mean one bag that clashes both ways, and
        // the label wins.
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
    }
    if (!copies.empty()) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE);
    return false;
}

bool ZOVP12DataStoreImpl::contains(const ZOVKeyCertItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "contains(ZOVKeyCertItem&)");
    // A pair is judged by its certificate alone; the key is not compared.
    return contains(item.getCertItem());
}

bool ZOVP12DataStoreImpl::contains(const ZOVKeyCertReqItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "contains(ZOVKeyCertReqItem&)");
    ZOVASNUTF8String text;
    item.getLabel(text);
    const ZOVBuffer label = ZOVASNUtility::getDEREncoding(text);
    ZOVASNCertificationRequestInfo info;
    item.getCertificationRequestInfo(info);

    for (const Certificate* entry : catalog().requestsLike(label, ZOVASNUtility::getDEREncoding(info))) {
        const Key* const key = catalog().keyOf(entry->bag);
        // A stored request whose key can't be found does not stand in the way of a new one.
        if (!key) continue;
        // requestsLike() only narrows the candidates, so label and request info are both compared
        // again. The first entry that clashes decides: if it shares the info and a later one the
        // label, the error is the one for the info.
        if (labelOf<ZOVKeyCertReqItem>({&entry->bag, key}).compare(label) == 0) {
            ZOV_THROW(ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
        }
        ZOVASNCertificationRequestInfo stored;
        getRequestInfo(entry->bag, stored);
        if (ZOVASNObject::compare(stored, info) == 0) {
            ZOV_THROW(ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_SUBJECT_PUBLIC_KEY_INFO);
        }
    }
    return false;
}

bool ZOVP12DataStoreImpl::contains(const ZOVKeyItem& item) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "contains(ZOVKeyItem&)");
    ZOVASNBMPString name;
    // Unlike for certificates, a label that can't become a friendly name counts as contained, and
    // a clash is returned rather than thrown.
    return toFriendlyName(item, name) != 0 || catalog().keyOf(Attributes(name)) != nullptr;
}
