// What the PEM and PKCS #7 stores share between bytes and items.
#include "pem/items.h"

#include "runtime/owned.h"

#include <zov/asn1/asnstrng.h>
#include <zov/pem/zovpemdatastore.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

#include <algorithm>
#include <string_view>

namespace zov::pem {
namespace {

constexpr char kSource[] = "zovpemdatastore";

}  // namespace

Bytes decodeFirst(Bytes input, ZOVASNObject& object) {
    ZOVASNCBuffer view(input);
    ZOV_CHECK_ASN(object.read(view));
    return view.bytes();
}

bool isPadding(Bytes bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](unsigned char c) { return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

ZOVBuffer checkedDER(const ZOVCertItem& item) {
    ZOVBuffer der = item.getCertificateDER();
    ZOVASNx509Certificate certificate;
    const Bytes rest = decodeFirst(der.bytes(), certificate);
    if (!rest.empty()) der.truncate(static_cast<unsigned int>(der.size() - rest.size()));
    return der;
}

ZOVBuffer checkedDER(const ZOVCertItemContainer& items, const CertIndex& index, unsigned long position) {
    const ZOVCertItem& item = *items[position];
    return index.isExact(position, items.size()) ? item.getCertificateDER() : checkedDER(item);
}

void applyLabel(ZOVStoreItem& item, const char* label) {
    ZOVASNUTF8String text;
    if (label && text.set_value_UTF8(label) == 0) item.setLabel(text);
}

CertListBuilder::CertListBuilder(ZOVCertItemContainer& items, CertIndex& index) : items_(items), index_(index) {
    std::vector<HashChains::Filing> labels;
    labels.reserve(items.size());
    for (const ZOVCertItem* item : items) {
        labels.push_back({hashBytes(item->getLabelDER().bytes()), static_cast<std::uint32_t>(labels.size())});
    }
    labels_.assign(labels);
}

bool CertListBuilder::isTaken(const ZOVBuffer& label) const {
    return labels_.anyOf(hashBytes(label.bytes()),
                         [&](std::uint32_t at) { return items_[at]->getLabelDER().compare(label) == 0; });
}

std::unique_ptr<ZOVCertItem> CertListBuilder::make(const ZOVASNx509Certificate& certificate) const {
    const ZOVASNBMPString unnamed;
    ZOVCertItemContainer namesakes;
    auto item = owned(ZOVPemDataStore::createCertItem(namesakes, certificate, unnamed));
    if (!item || !isTaken(item->getLabelDER())) return item;
    // Only labels are compared, so the item can stand in for the one that has its label already.
    namesakes.push_back(std::move(item));
    return owned(ZOVPemDataStore::createCertItem(namesakes, certificate, unnamed));
}

std::unique_ptr<ZOVCertItem> CertListBuilder::make(const ZOVASNx509Certificate& certificate,
                                                   const ZOVBuffer& der) const {
    // The label that createCertItem starts from. Only a taken one needs its walk, and the item that it makes would
    // encode the whole certificate just to be thrown away.
    const ZOVASNBMPString unnamed;
    const ZOVBuffer label = ZOVP12DataStoreImpl::labelFromFN(unnamed, certificate.tbsCertificate.subject);
    if (label.empty()) return nullptr;
    if (!isTaken(label)) return std::make_unique<ZOVCertItem>(der, label);
    auto item = make(certificate);
    if (item) *item = ZOVCertItem(der, item->getLabelDER());
    return item;
}

void CertListBuilder::append(std::unique_ptr<ZOVCertItem> item, const ZOVASNx509Certificate& certificate) {
    const size_t label = hashBytes(item->getLabelDER().bytes());
    items_.push_back(std::move(item));
    try {
        labels_.add(label, static_cast<std::uint32_t>(items_.size() - 1));
    } catch (...) {
        // The item is in, and a label that the table misses would be given twice.
        delete items_.erase(items_.size() - 1);
        throw;
    }
    // The items that are made here hold what the certificate was decoded from, or its exact encoding.
    index_.append(certificate, true);
}

}  // namespace zov::pem
