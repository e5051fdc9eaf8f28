// Our complete decoding of a certificate, for the cases whose peers decode as much as they read one: the names and
// validity, the key's numbers, and every extension that the library has a type for.
#pragma once

#include <string>

class ZOVASNx509Certificate;

namespace bench {

/// The key's numbers and the extensions' values of a certificate already read, which reading leaves encoded. False if
/// any of them does not decode.
bool decodeContents(const ZOVASNx509Certificate& certificate);

/// Reads the certificate, which decodes its names and validity, then its contents.
bool decodeCompletely(const std::string& der);

/// Reads the certificate and the values of the extensions that path validation reads: basic constraints, key usage
/// and extended key usage, subject alternative names, name constraints, authority information access, policies,
/// policy constraints and mappings, inhibit any policy, and the key identifiers. The key is left encoded.
bool decodeForValidation(const std::string& der);

}  // namespace bench
