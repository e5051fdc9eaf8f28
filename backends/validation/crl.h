// A CRL with its extensions read (RFC 5280, 5). Nothing here says that it is authentic.
#pragma once

#include "certificate.h"

#include <zov/x509/crl.h>

#include <functional>
#include <memory>

class ZOVKRYAlgorithmFactory;

namespace zov::pkix {

/// What a CRL says of one certificate, weakest first: of several entries for it, the strongest counts, whatever their
/// order in the list.
enum class Listing { kAbsent, kRemoved, kOnHold, kRevoked };

/// A non-negative number of any size (RFC 5280, 5.2.3), ordered by its length and then its octets.
using CrlNumber = std::pair<std::size_t, std::string>;

/// A CRL as two parts that together decide all that it says and its signature: the DER of each field but the entries,
/// and the content of the entries, which may be tens of megabytes and is compared, never copied. Entries that a source
/// lends out of a buffer that never changes are told by the buffer's number, without a look at them.
struct CrlBytes {
    std::string rest;  ///< The DER of each field but the entries, with the entries' identifier and length.
    Bytes entries;
    std::uint64_t entriesId = 0;

    bool operator==(const CrlBytes& other) const;
};

/// Throws ZOVASNException if a field cannot be written. `list` must outlive the result.
CrlBytes bytesOf(const ZOVASNCertificateList& list);

/// What the bytes of one CRL say whoever asks, worked out once and then shared by threads.
class CrlFacts;

struct Crl {
    /// Refuses a CRL that is malformed or has an unknown critical extension. `list` must outlive it.
    explicit Crl(const ZOVASNCertificateList& list);

    const ZOVASNx500Name& issuer() const { return decoded.tbsCertList.issuer; }
    bool isDelta() const { return baseNumber.has_value(); }
    bool isExpiredAt(Instant now) const { return nextUpdate && *nextUpdate < now; }
    bool isCurrentAt(Instant now) const { return thisUpdate <= now && !isExpiredAt(now); }
    bool hasSameScope(const Crl& other) const {
        return scopeDer == other.scopeDer && sameName(issuer(), other.issuer());
    }
    bool isNewerThan(const Crl& other) const;

    /// Looks at every entry, and refuses if any is malformed or has an unknown critical extension (RFC 5280, 5.3).
    /// The entries are read once, into an index that later validations share while it stays in the memo of recent
    /// CRLs (crl.cpp), so that each later look-up costs a comparison of the bytes and one search; for entries that a
    /// source lends, a comparison of the buffer's number.
    Listing find(const Certificate& certificate) const;

    /// What `verify` says of the signature by `key`. With the default factory, the answer is kept beside the index,
    /// for the same bytes and the same public key.
    bool isSignedBy(const Certificate& key, const ZOVKRYAlgorithmFactory* factory,
                    const std::function<std::optional<bool>()>& verify) const;
    /// Whether `tbs`, an encoding of the signed part, holds the entries as they stand and where they belong. An
    /// encoding made before they were changed in place does not, and a signature over it says nothing of them.
    bool holdsEntries(Bytes tbs) const;

    const ZOVASNCertificateList& decoded;
    Instant thisUpdate;
    std::optional<Instant> nextUpdate;
    std::optional<CrlNumber> number;
    std::optional<CrlNumber> baseNumber;
    std::vector<DistributionPoint> deltaPoints;

    // The issuing distribution point.
    std::string scopeDer;
    GeneralNames pointNames;
    Reasons reasons = kAllReasons;
    bool coversUsers = true;
    bool coversCas = true;
    bool indirect = false;

private:
    const CrlFacts& facts() const;

    mutable std::shared_ptr<const CrlFacts> facts_;
};

}  // namespace zov::pkix
