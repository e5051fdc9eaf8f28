// The certificates of a PEM or PKCS #7 store by subject and by signature, so that a look-up decodes none of the others.
#pragma once

#include "store/hashchains.h"

#include <zov/runtime/zovbuffer.h>

#include <string>
#include <string_view>
#include <vector>

class ZOVASNx509Certificate;

namespace zov::pem {

/// Mirrors the store's list of certificates without a key: entry n is the certificate at position n. The terms are
/// taken while the certificate is decoded anyway, since decoding them all again would cost what a walk does. The
/// tables by subject and by signature are built at the first question that needs them.
///
/// A certificate whose terms cannot be had spoils it for good; a question must then walk the list, which decodes every
/// item and throws what it throws.
class CertIndex {
public:
    CertIndex() = default;
    CertIndex(const CertIndex& other) = default;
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
        /// Where its subject's DER starts in `subjects_`.
        size_t subjectAt;
        size_t subjectLength;
        /// A digest: the caller compares the certificates themselves.
        size_t signature;
        bool exact;
    };

    std::string_view subjectOf(const Entry& entry) const {
        return {subjects_.data() + entry.subjectAt, entry.subjectLength};
    }
    /// Builds them if they are not, and keeps them up to date once they are.
    void file(HashChains& table, bool& filed, size_t (CertIndex::*termOf)(const Entry&) const);
    size_t subjectHashOf(const Entry& entry) const { return hashBytes(subjectOf(entry)); }
    size_t signatureHashOf(const Entry& entry) const { return entry.signature; }

    std::vector<Entry> entries_;
    /// The subjects, one after the other, rather than a string each.
    std::string subjects_;
    HashChains bySubject_;
    HashChains bySignature_;
    bool subjectsFiled_ = false;
    bool signaturesFiled_ = false;
    bool usable_ = true;
};

}  // namespace zov::pem
