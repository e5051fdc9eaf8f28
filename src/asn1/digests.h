// The digests that RSASSA-PSS may name (RFC 4055, 3.1), with their identifiers and their numbers in PKCS#11.
#pragma once

#include <zov/asn1/asnoidregistry.h>

class ZOVASNObjectID;
class ZOVString;

namespace zov {

struct Digest {
    const char* name;
    Arcs identifier;
    unsigned long mechanism;  // CKM_..._RSA_PKCS_PSS
    unsigned long hashAlg;    // CKM_...
    unsigned long mgf;        // CKG_MGF1_...
    bool decodable;           // From these numbers.
};

// Each lookup traces `complaint` with what it was given, and throws with ASN_INVALID_VALUE, when no digest matches.

/// By its name, such as "SHA256" or "SHA3-512", in just that spelling. Exception is ZOVException or ZOVASNException.
template <class Exception>
const Digest& digestNamed(const ZOVString& name, const char* complaint);
const Digest& digestIdentified(const ZOVASNObjectID& identifier, const char* complaint);

}  // namespace zov
