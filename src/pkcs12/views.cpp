// Which items the bags of a PKCS #12 file show as.
#include "pkcs12/views.h"

#include "internal/x509/exactencoding.h"
#include "pkcs12/labels.h"

#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>

#include <unordered_set>

namespace zov::p12 {
namespace {

// Turns the bags and keys of a catalog into the four kinds of store item. For each kind, list()
// picks the entries, labelOf() works out the label of one and build() makes the item, so that a
// caller can compare labels without asking a key for its item. A Listing only points at a bag and
// a key, so it must not outlive them.
constexpr char kSource[] = "zovp12datastore";

// If the given name has no Latin-1 form, certificateLabel() falls back to the certificate's
// subject; the name may therefore be absent.
ZOVBuffer labelUnder(const ZOVASNBMPString& friendlyName, const Listing& listing) {
    return storedLabel(certificateLabel(friendlyName, *listing.certificate));
}

ZOVBuffer certificateOf(const Listing& listing) { return listing.certificate->encoding(); }

template <class Item>
std::unique_ptr<Item> unbuilt() {
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unable to build " << Item::getClassName());
    return nullptr;
}

}  // namespace

// Certificates without a key. Of several with one label, only the first shows.

template <>
std::vector<Listing> list<ZOVCertItem>(Catalog& catalog) {
    std::vector<Listing> listings;
    std::set<ZOVString> seen;
    for (const auto& [order, entry] : catalog.certificates()) {
        // Placeholders are left to the requests, and certificates with a key to the pairs.
        if (entry.isPlaceholder || catalog.keyOf(entry.bag)) continue;
        auto text = labelText(entry.bag);
        // A certificate without any label text is not compared with the others: it is listed, and
        // build() then gives null for it. Of the labels "a", "b", "a", the third is dropped.
        if (!text || seen.insert(std::move(*text)).second) listings.push_back({&entry.bag, nullptr});
    }
    return listings;
}

template <>
ZOVBuffer labelOf<ZOVCertItem>(const Listing& listing) {
    return storedLabel(certificateLabel(labelText(*listing.certificate)));
}

template <>
std::unique_ptr<ZOVCertItem> build<ZOVCertItem>(const Listing& listing) {
    const ZOVBuffer label = labelOf<ZOVCertItem>(listing);
    if (label.empty()) return unbuilt<ZOVCertItem>();
    return std::make_unique<ZOVCertItem>(certificateOf(listing), label);
}

// Pairs. A key shows with the first of its certificates only.

template <>
std::vector<Listing> list<ZOVKeyCertItem>(Catalog& catalog) {
    std::vector<Listing> listings;
    std::unordered_set<const Key*> used;
    for (const auto& [order, entry] : catalog.certificates()) {
        // A placeholder counts as having no key here, so it does not use up the key that a real
        // certificate later in the order shares with it.
        const Key* const key = entry.isPlaceholder ? nullptr : catalog.keyOf(entry.bag);
        // With two certificates for one key, the second is listed neither here nor among the
        // certificates without a key.
        if (key && used.insert(key).second) listings.push_back({&entry.bag, key});
    }
    return listings;
}

template <>
ZOVBuffer labelOf<ZOVKeyCertItem>(const Listing& listing) {
    ZOVASNBMPString name;
    listing.certificate->getFriendlyName(name);
    // The certificate's name goes first, then the key's, and at last the subject.
    return labelUnder(ZOVP12DataStoreImpl::isLabelEmpty(name) ? listing.key->bag.friendlyName : name, listing);
}

template <>
std::unique_ptr<ZOVKeyCertItem> build<ZOVKeyCertItem>(const Listing& listing) {
    const ZOVBuffer label = labelOf<ZOVKeyCertItem>(listing);
    if (label.empty()) return unbuilt<ZOVKeyCertItem>();
    // item() is asked for only once there is a label, so a pair that cannot be shown does not fail
    // over its key.
    return makePair(certificateOf(listing), listing.key->item(), label);
}

// The label goes to the certificate's half; the key is passed on as it is.
std::unique_ptr<ZOVKeyCertItem> makePair(const ZOVBuffer& certificate, const ZOVKeyItem& key, const ZOVBuffer& label) {
    if (label.empty()) return nullptr;
    return std::make_unique<ZOVKeyCertItem>(key, ZOVCertItem(certificate, label));
}

// Pending requests. Several may share a key.

template <>
std::vector<Listing> list<ZOVKeyCertReqItem>(Catalog& catalog) {
    std::vector<Listing> listings;
    for (const auto& [order, entry] : catalog.certificates()) {
        if (!entry.isPlaceholder) continue;
        if (const Key* key = catalog.keyOf(entry.bag)) {
            listings.push_back({&entry.bag, key});
        } else {
            // A request without its key is traced and passed over, so that the others still show.
            ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Couldn't find private key associated with certificate request");
        }
    }
    return listings;
}

template <>
ZOVBuffer labelOf<ZOVKeyCertReqItem>(const Listing& listing) {
    ZOVASNBMPString name;
    listing.certificate->getFriendlyName(name);
    return labelUnder(name.is_present() ? name : listing.key->bag.friendlyName, listing);
}

template <>
std::unique_ptr<ZOVKeyCertReqItem> build<ZOVKeyCertReqItem>(const Listing& listing) {
    // certificate() decodes anew into a temporary, which lasts until the constructor has returned.
    return std::make_unique<ZOVKeyCertReqItem>(listing.key->item(), *listing.certificate->certificate(),
                                               labelOf<ZOVKeyCertReqItem>(listing));
}

// Keys without a certificate.

template <>
std::vector<Listing> list<ZOVKeyItem>(Catalog& catalog) {
    std::vector<Listing> listings;
    for (const auto& [order, key] : catalog.keys()) {
        if (catalog.isAlone(key)) listings.push_back({nullptr, &key});
    }
    return listings;
}

template <>
ZOVBuffer labelOf<ZOVKeyItem>(const Listing& listing) {
    // A key has no subject to fall back on, so one without a usable name is labelled
    // "PEMPrivateKey". Several keys may show under that one label, as list() drops none for it.
    return storedLabel(keyLabel(listing.key->bag.friendlyName));
}

template <>
std::unique_ptr<ZOVKeyItem> build<ZOVKeyItem>(const Listing& listing) {
    const ZOVBuffer label = labelOf<ZOVKeyItem>(listing);
    if (label.empty()) return unbuilt<ZOVKeyItem>();
    return std::make_unique<ZOVKeyItem>(listing.key->item().getKey(), label);
}

}  // namespace zov::p12
