// The certificates of a PEM or PKCS #7 store by subject and by signature, so that a look-up decodes none of the others.
#pragma once

#include "store/termindex.h"

#include <zov/runtime/zovbuffer.h>

#include <vector>

class ZOVASNx509Certificate;

namespace zov::pem {

/// Mirrors the store's list of certificates without a key: entry n is the certificate at position n. The terms are
/// taken while the certificate is decoded anyway, since decoding them all again would cost what a walk does.
///
/// A certificate whose terms cannot be had spoils it for good; a question must then walk the list, which decodes every
/// item and throws what it throws.
class CertIndex {
public:
    CertIndex() = default;
    CertIndex(const CertIndex& other);
    CertIndex& operator=(const CertIndex&) = delete;

    /// For the certificate that has just joined the end of the list, decoded from the item's bytes. They are `exact` if
    /// they are known to hold that certificate and nothing after it. Throws nothing.
    void append(const ZOVASNx509Certificate& certificate, bool exact) noexcept;
    /// For one that joined undecoded.
    void spoil() noexcept;
    /// Follows the removal of the certificates whose position is marked, in time linear in the list.
    void erase(const std::vector<bool>& removed) noexcept;

    /// Whether it can answer for a list of this size.
    bool isUsable(unsigned long size) const { return usable_ && entries_.size() == size; }
    /// Whether the item at `position` was appended as exact. False if the index cannot answer for a list of `size`.
    bool isExact(unsigned long position, unsigned long size) const;
    /// The positions, in ascending order, of the certificates whose subject has exactly this DER.
    std::vector<unsigned long> withSubject(const ZOVBuffer& subject);
    /// The positions, in ascending order, of those whose signature may have this DER: equal ones, and rarely another.
    std::vector<unsigned long> maySignLike(const ZOVBuffer& signature);

private:
    struct Entry {
        unsigned long order;
        std::string subject;
        /// A digest: the caller compares the certificates themselves.
        std::string signature;
        bool exact;
    };

    static Terms subjectOf(const Entry& entry) { return {entry.subject}; }
    static Terms signatureOf(const Entry& entry) { return {entry.signature}; }
    static std::string digestOf(const ZOVBuffer& signature);
    static std::vector<unsigned long> positionsOf(const Selection<Entry>& selection);

    Entries<Entry> entries_;
    Index<Entry> bySubject_{entries_, subjectOf};
    Index<Entry> bySignature_{entries_, signatureOf};
    bool usable_ = true;
};

}  // namespace zov::pem
