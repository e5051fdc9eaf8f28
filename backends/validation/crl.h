// A CRL with its extensions read (RFC 5280, 5). Nothing here says that it is authentic.
#pragma once

#include "certificate.h"

#include <zov/x509/crl.h>

namespace zov::pkix {

/// What a CRL says of one certificate. Of two entries, the later value counts.
enum class Listing { kAbsent, kRemoved, kOnHold, kRevoked };

/// A non-negative number of any size (RFC 5280, 5.2.3), ordered by its length and then its octets.
using CrlNumber = std::pair<std::size_t, std::string>;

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
    Listing find(const Certificate& certificate) const;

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
};

}  // namespace zov::pkix
