// What certificates and CRLs have in common: times, numbers, extensions and the signature's fields.
// Everything here refuses what is malformed.
#pragma once

#include "refusal.h"

#include <zov/x509/algorithmid.h>
#include <zov/x509/extension.h>
#include <zov/x509/mrntime.h>

#include <span>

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

void checkNoExtensionRepeats(const ZOVASNx509Extensions& extensions);

/// RFC 5280, 4.2 and 5.2: each extension appears once, and each critical one is recognised.
template <class Target>
void readExtensions(const ZOVASNx509Extensions& extensions, std::span<const ExtensionReader<Target>> readers,
                    Target& target) {
    if (!extensions.is_present()) return;
    checkNoExtensionRepeats(extensions);
    for (const ZOVASNx509Extension& extension : extensions) {
        auto reader = readers.begin();
        while (reader != readers.end() && !extension.extnID.is_equal(reader->id)) ++reader;
        if (reader != readers.end()) {
            if (reader->read) reader->read(target, extension.extnValue.bytes());
        } else if (isTrue(extension.critical)) {
            throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a critical extension is unknown"};
        }
    }
}

}  // namespace zov::pkix
