// General names and distribution points as plain values (RFC 5280, 4.2.1.6 and 4.2.1.13).
#pragma once

#include "schemas.h"

#include <memory>
#include <string>
#include <vector>

namespace zov::pkix {

/// RFC 5280, 7.1. Unlike the library's comparison, it lets a name with recent Unicode characters match itself.
bool sameName(const ZOVASNx500Name& a, const ZOVASNx500Name& b);

struct GeneralName {
    /// The numbers are the tags.
    enum Form { kOther, kMail, kDns, kX400, kDirectory, kEdiParty, kUri, kIpAddress, kRegisteredId };

    /// `name` must outlive the result.
    static GeneralName borrowing(const ZOVASNx500Name& name);

    Form form;
    std::string octets;                                    ///< The content, of every form but a directory name.
    std::shared_ptr<const ZOVASNx500Name> directory = {};  ///< Set for a directory name alone.
};
using GeneralNames = std::vector<GeneralName>;

bool contains(const GeneralNames& names, const ZOVASNx500Name& name);
bool haveNameInCommon(const GeneralNames& a, const GeneralNames& b);

/// ReasonFlags, with named bit i as bit i. Bit 0 is unused.
using Reasons = unsigned int;
constexpr Reasons kAllReasons = 0x1FE;

struct DistributionPoint {
    GeneralNames names;  ///< In full. Empty if the point has no name.
    Reasons reasons = kAllReasons;
    GeneralNames crlIssuer = {};  ///< Empty if that is the certificate's issuer.
};

// These refuse what is malformed.

GeneralName readGeneralName(const ZOVASNAny& element);
GeneralNames readGeneralNames(Bytes der);
/// All reasons if the field is absent.
Reasons readReasons(const ZOVASNNamedBits& flags);
/// A relative name is appended to `crlIssuer`.
GeneralNames readPointName(const schema::DistributionPointName& name, const ZOVASNx500Name& crlIssuer);
/// The value of cRLDistributionPoints or freshestCRL, in something that `issuer` signed.
std::vector<DistributionPoint> readDistributionPoints(Bytes der, const ZOVASNx500Name& issuer);

}  // namespace zov::pkix
