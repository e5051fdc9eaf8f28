// The certificates of a PEM or PKCS #7 store by subject and by signature.
#include "pem/certindex.h"

#include "store/searchkey.h"

#include <zov/x509/x509.h>

#include <functional>

namespace zov::pem {

CertIndex::CertIndex(const CertIndex& other) : entries_(other.entries_), usable_(other.usable_) {}

void CertIndex::append(const ZOVASNx509Certificate& certificate, bool exact) noexcept {
    if (!usable_) return;
    try {
        const unsigned long order = entries_.size();
        Entry entry{order, std::string(asText(searchValue(SearchField::SubjectName, certificate).bytes())),
                    digestOf(searchValue(SearchField::Signature, certificate)), exact};
        const Entry& entered = entries_.emplace(order, std::move(entry)).first->second;
        bySubject_.add(entered);
        bySignature_.add(entered);
    } catch (...) {
        // An index that missed one certificate would give wrong answers, while the list gives slow right ones.
        spoil();
    }
}

void CertIndex::spoil() noexcept {
    usable_ = false;
    bySubject_.clear();
    bySignature_.clear();
    entries_.clear();
}

void CertIndex::erase(const std::vector<bool>& removed) noexcept {
    if (!usable_) return;
    bySubject_.clear();
    bySignature_.clear();
    try {
        Entries<Entry> renumbered;
        for (auto& [order, entry] : entries_) {
            if (order < removed.size() && removed[order]) continue;
            entry.order = renumbered.size();
            renumbered.emplace_hint(renumbered.end(), entry.order, std::move(entry));
        }
        entries_.swap(renumbered);
    } catch (...) {
        spoil();
    }
}

bool CertIndex::isExact(unsigned long position, unsigned long size) const {
    return isUsable(size) && entries_.at(position).exact;
}

std::vector<unsigned long> CertIndex::withSubject(const ZOVBuffer& subject) {
    return positionsOf(bySubject_.anyOf({std::string(asText(subject.bytes()))}));
}

std::vector<unsigned long> CertIndex::maySignLike(const ZOVBuffer& signature) {
    return positionsOf(bySignature_.anyOf({digestOf(signature)}));
}

std::string CertIndex::digestOf(const ZOVBuffer& signature) {
    const size_t digest = std::hash<std::string_view>()(asText(signature.bytes()));
    return {reinterpret_cast<const char*>(&digest), sizeof digest};
}

std::vector<unsigned long> CertIndex::positionsOf(const Selection<Entry>& selection) {
    std::vector<unsigned long> positions;
    positions.reserve(selection.size());
    for (const Entry* entry : selection) positions.push_back(entry->order);
    return positions;
}

}  // namespace zov::pem
