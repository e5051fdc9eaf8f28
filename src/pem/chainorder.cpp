// The chain grows in passes over the bundle from its end to its start: a certificate joins at the front if it issued
// the first, or else at the back if the last issued it. Where several fit, that order decides. An index of names takes
// each pass straight to the next one that fits, so that a long chain does not cost the square of its length.
#include "pem/chainorder.h"

#include <zov/x509/x509.h>

#include <algorithm>
#include <deque>
#include <set>

namespace zov::pem {
namespace {

// Position 0 starts the chain, and so is in no index.
constexpr size_t kNone = 0;

/// The certificates that have not joined yet, by one of their two names.
class NameIndex {
public:
    NameIndex(const Certificates& bundle, ZOVASNx500Name ZOVASNTBSCertificate::*name) : bundle_(bundle), name_(name) {
        for (size_t at = 1; at < bundle.size(); ++at) entries_.insert(entryOf(at));
    }

    size_t lastBefore(size_t limit, const ZOVASNx500Name& name) const {
        const size_t hash = name.matching_hash();
        for (auto entry = std::make_reverse_iterator(entries_.lower_bound({hash, limit}));
             entry != entries_.rend() && entry->first == hash; ++entry) {
            if (ZOVASNx500Name::compare(nameAt(entry->second), name) == 0) return entry->second;
        }
        return kNone;
    }

    void remove(size_t at) { entries_.erase(entryOf(at)); }

private:
    using Entry = std::pair<size_t, size_t>;

    const ZOVASNx500Name& nameAt(size_t at) const { return bundle_[at]->tbsCertificate.*name_; }
    Entry entryOf(size_t at) const { return {nameAt(at).matching_hash(), at}; }

    const Certificates& bundle_;
    ZOVASNx500Name ZOVASNTBSCertificate::*name_;
    std::set<Entry> entries_;
};

}  // namespace

Certificates inChainOrder(const Certificates& bundle) {
    NameIndex subjects(bundle, &ZOVASNTBSCertificate::subject);
    NameIndex issuers(bundle, &ZOVASNTBSCertificate::issuer);
    std::deque chain{bundle.front()};
    Certificates others = bundle;
    others.front() = nullptr;

    for (size_t limit = bundle.size();;) {
        const size_t above = subjects.lastBefore(limit, chain.front()->tbsCertificate.issuer);
        const size_t below = issuers.lastBefore(limit, chain.back()->tbsCertificate.subject);
        const size_t next = std::max(above, below);
        if (next == kNone) {
            if (limit == bundle.size()) break;
            limit = bundle.size();
            continue;
        }
        chain.insert(next == above ? chain.begin() : chain.end(), bundle[next]);
        subjects.remove(next);
        issuers.remove(next);
        others[next] = nullptr;
        limit = next;
    }

    std::erase(others, nullptr);
    others.insert(others.begin(), chain.begin(), chain.end());
    return others;
}

}  // namespace zov::pem
