// Our complete decoding of a certificate, for the cases whose peers decode as much as they read one: the names and
// validity, the key imported into the provider, and every extension that the library has a type for; and the
// preparing of names for matching, for the cases whose peers normalise names as they read them.
#pragma once

#include <string>

class ZOVASNx509Certificate;

namespace bench {

/// The key and the extensions' values of a certificate already read, which reading leaves encoded: the key imported
/// into the default provider (RSA's numbers made, EC's point checked to lie on its curve), each extension into its
/// type. False if any of them does not decode.
bool decodeContents(const ZOVASNx509Certificate& certificate);

/// Subject and issuer folded for matching, as the validator and the name comparison fold them: every value's text
/// read in its own string type, case folded and insignificant spaces dropped (ZOVASNx500Name::matching_hash).
void prepareNames(const ZOVASNx509Certificate& certificate);

/// Reads the certificate, which decodes its names into their attributes and its validity, then its contents.
bool decodeCompletely(const std::string& der);

/// As decodeCompletely, with the names prepared for matching besides.
bool decodeNormalised(const std::string& der);

/// Reads the certificate, prepares its names for matching, and decodes the values of the extensions that path
/// validation reads: basic constraints, key usage and extended key usage, subject alternative names, name
/// constraints, authority information access, policies, policy constraints and mappings, inhibit any policy, and the
/// key identifiers. The key is left encoded.
bool decodeForValidation(const std::string& der);

}  // namespace bench
