// Reading the library's ASN.1 structures where a failure is the provider's to report.
#pragma once

#include <zov/asn1/asnoidregistry.h>
#include <zov/x509/algorithmid.h>

namespace zov::openssl {

inline bool decode(Bytes der, ZOVASNObject& target) {
    ZOVASNCBuffer view(der, target.get_security());
    return target.read(view) == 0;
}

/// Reads `source`, such as the parameters of an algorithm identifier, as another type. False if it is absent.
inline bool decode(const ZOVASNObject& source, ZOVASNObject& target) {
    ZOVASNBuffer der;
    return source.write(der) == 0 && decode(der.bytes(), target);
}

inline ZOVASNOID::Type typeOf(const ZOVASNAlgorithmID& identifier) { return ZOVASNOID::oid2Type(identifier.algorithm); }

}  // namespace zov::openssl
