// The certificates of a PEM or PKCS #7 store by subject and by signature.
#include "pem/certindex.h"

#include "store/searchkey.h"

#include <zov/x509/x509.h>

namespace zov::pem {

// Answers which positions in a certificate list have a given subject or may have a given
// signature. Each append stores the subject's bytes in one shared string and a hash of the
// signature, and the first look-up of either kind has file() build its table from these entries.
// Later appends extend a table that is already built, while erase drops both and renumbers the
// entries. A failure in append or erase spoils the index for good.
void CertIndex::append(const ZOVASNx509Certificate& certificate, bool exact) noexcept {
    if (!usable_) return;
    const size_t start = subjects_.size();
    try {
        const ZOVBuffer subject = searchValue(SearchField::SubjectName, certificate);
        const size_t signature = hashBytes(searchValue(SearchField::Signature, certificate).bytes());
        subjects_.append(asText(subject.bytes()));
        entries_.push_back({start, subject.size(), signature, exact});
        const auto position = static_cast<std::uint32_t>(entries_.size() - 1);
        // A table not built yet needs nothing here, since file() will take this entry from
        // entries_.
        if (subjectsFiled_) bySubject_.add(subjectHashOf(entries_.back()), position);
        if (signaturesFiled_) bySignature_.add(signatureHashOf(entries_.back()), position);
    } catch (...) {
        // An index that missed one certificate would give wrong answers, while the list gives slow right ones.
        spoil();
    }
}

void CertIndex::spoil() noexcept {
    usable_ = false;
    subjectsFiled_ = signaturesFiled_ = false;
    bySubject_.clear();
    bySignature_.clear();
    entries_ = {};
    subjects_ = {};
}

void CertIndex::erase(const std::vector<bool>& removed) noexcept {
    if (!usable_) return;
    // The tables hold positions, which shift when an entry goes, so the next look-up must build
    // them afresh.
    subjectsFiled_ = signaturesFiled_ = false;
    bySubject_.clear();
    bySignature_.clear();
    try {
        std::vector<Entry> kept;
        std::string subjects;
        kept.reserve(entries_.size());
        subjects.reserve(subjects_.size());
        for (unsigned long at = 0; at < entries_.size(); ++at) {
            // Positions beyond the end of `removed` count as kept.
            if (at < removed.size() && removed[at]) continue;
            Entry entry = entries_[at];
            // With subjects of 30, 40 and 50 bytes, removing the second moves the third's start
            // from 70 to 30.
            entry.subjectAt = subjects.size();
            subjects.append(subjectOf(entries_[at]));
            kept.push_back(entry);
        }
        entries_.swap(kept);
        subjects_.swap(subjects);
    } catch (...) {
        spoil();
    }
}

bool CertIndex::isExact(unsigned long position, unsigned long size) const {
    return isUsable(size) && entries_.at(position).exact;
}

std::vector<unsigned long> CertIndex::withSubject(const ZOVBuffer& subject) {
    file(bySubject_, subjectsFiled_, &CertIndex::subjectHashOf);
    // An unusable index also ends up here, so an empty answer means "none" only if isUsable holds.
    if (!subjectsFiled_) return {};
    const std::string_view wanted = asText(subject.bytes());
    std::vector<unsigned long> positions;
    for (const std::uint32_t at : bySubject_.valuesOf(hashBytes(wanted))) {
        // Different subjects can share a hash, so the bytes decide.
        if (subjectOf(entries_[at]) == wanted) positions.push_back(at);
    }
    return positions;
}

std::vector<unsigned long> CertIndex::maySignLike(const ZOVBuffer& signature) {
    file(bySignature_, signaturesFiled_, &CertIndex::signatureHashOf);
    if (!signaturesFiled_) return {};
    // Only hashes are kept for signatures, so a collision stays in the result for the caller to
    // rule out.
    const std::vector<std::uint32_t> positions = bySignature_.valuesOf(hashBytes(signature.bytes()));
    return {positions.begin(), positions.end()};
}

void CertIndex::file(HashChains& table, bool& filed, size_t (CertIndex::*termOf)(const Entry&) const) {
    if (filed || !usable_) return;
    std::vector<HashChains::Filing> filings;
    filings.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        // The size before the push is the entry's own position, starting at 0.
        filings.push_back({(this->*termOf)(entry), static_cast<std::uint32_t>(filings.size())});
    }
    table.assign(filings);
    // Set last, so that a table whose building threw is not taken for complete.
    filed = true;
}

}  // namespace zov::pem
