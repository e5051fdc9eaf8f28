// What certificates and CRLs have in common: times, numbers, extensions and the signature's fields.
// Everything here refuses what is malformed.
#pragma once

#include "refusal.h"

#include <zov/x509/algorithmid.h>
#include <zov/x509/extension.h>
#include <zov/x509/mrntime.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zov::pkix {

/// Seconds since 1970, in UTC.
using Instant = long;

Instant currentInstant();
/// Applies the zone offset, which the library's getters ignore. A time without a zone is refused.
Instant readInstant(const ZOVASNTime& time);

/// False if it is absent.
bool isTrue(const ZOVASNBoolean& flag);

/// A number of certificates, as in pathLenConstraint. An absent one, or a huge one, is kUnlimited.
constexpr long kUnlimited = 1L << 32;
long readCount(const ZOVASNInteger& count);

/// RFC 5280, 4.1.1.2 and 5.1.1.2: the signed copy of the algorithm is the one that was used. MD2 and MD5 are refused,
/// since whoever can make a collision can forge a CA (RFC 6149, RFC 6151).
void checkSignatureFields(const ZOVASNAlgorithmID& inner, const ZOVASNAlgorithmID& outer,
                          const ZOVASNBitString& signature);

/// Not in the library's registry.
constexpr unsigned int kFreshestCrl[] = {2, 5, 29, 46};

/// An extension that is recognised. `read` is null if its value has no part in path validation.
template <class Target>
struct ExtensionReader {
    Arcs id;
    void (*read)(Target&, Bytes value);
};

/// The arcs of an identifier that is present, else none. Matched against arcs that are not empty, it answers as
/// ZOVASNObjectID::is_equal does (a wide identifier has no arcs, and a DEFAULT is not consulted), while the identifier
/// is read once for a whole table.
inline Arcs ownArcs(const ZOVASNObjectID& id) { return id.is_present() ? id.arcs() : Arcs(); }
/// The identifiers of a table mostly differ in their last arc alone, which is therefore compared first.
inline bool hasArcs(Arcs own, Arcs wanted) {
    return own.size() == wanted.size() && (own.empty() || own.back() == wanted.back()) &&
           std::equal(own.begin(), own.end(), wanted.begin());
}

/// Refuses if two of these identifiers are equal. Sorts them.
void checkNoRepeats(std::span<const ZOVASNObjectID*> ids);

/// RFC 5280, 4.2 and 5.2: each extension appears once, and each critical one is recognised. A repeat is refused before
/// any value is read.
template <class Target, std::size_t kCount>
void readExtensions(const ZOVASNx509Extensions& extensions, const ExtensionReader<Target> (&readers)[kCount],
                    Target& target) {
    static_assert(kCount <= 64, "the recognised extensions are marked in one word");
    if (!extensions.is_present()) return;

    // Each extension's place in the table, kCount if it has none. Two that find the same place repeat one identifier,
    // since the table's identifiers differ; only those outside the table need comparing with each other.
    std::vector<std::size_t> places;
    places.reserve(extensions.size());
    std::vector<const ZOVASNObjectID*> unknown;
    std::uint64_t seen = 0;
    for (const ZOVASNx509Extension& extension : extensions) {
        const Arcs own = ownArcs(extension.extnID);
        std::size_t place = 0;
        while (place < kCount && !hasArcs(own, readers[place].id)) ++place;
        if (place == kCount) {
            unknown.push_back(&extension.extnID);
        } else if (seen & std::uint64_t{1} << place) {
            throw Refusal{ZOVVAL_ERR_DUP_XTNS, "an extension is repeated"};
        } else {
            seen |= std::uint64_t{1} << place;
        }
        places.push_back(place);
    }
    checkNoRepeats(unknown);

    auto place = places.begin();
    for (const ZOVASNx509Extension& extension : extensions) {
        if (*place < kCount) {
            if (const auto read = readers[*place].read) read(target, extension.extnValue.bytes());
        } else if (isTrue(extension.critical)) {
            throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a critical extension is unknown"};
        }
        ++place;
    }
}

}  // namespace zov::pkix
