// Distinguished names for tests, benchmarks and fuzzers. Everything here throws std::runtime_error when it fails.
#pragma once

#include "support/support.h"

#include <zov/x500/asnnames.h>

#include <memory>

namespace zovtest {

/// Gives a name the separators and the order of RFC 2253.
void useRfc2253(ZOVASNx500Name& name);
/// From RFC 2253 text in IA5, such as "CN=Test,O=Example".
std::unique_ptr<ZOVASNx500Name> nameFromText(std::string_view text);
std::unique_ptr<ZOVASNx500Name> nameFromDer(std::string_view der);

struct CertificateNames {
    std::string issuer;
    std::string subject;
};

/// The DER of a certificate's two names, cut out without the library's own decoder.
CertificateNames namesInCertificate(std::string_view der);
/// The DER of the subject of each of caCertificateFiles(), in that order.
std::vector<std::string> caSubjects();

}  // namespace zovtest
