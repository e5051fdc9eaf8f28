// A small PKI made in process, with P-256 keys and SHA-256, in well under a millisecond a certificate.
//
//     const Identity ca = makeCa(), leaf = makeLeaf(ca);
//     const auto crl = makeCrl(ca, {&leaf});
#pragma once

#include "support/der.h"

#include <zov/crypto/zovkrykey.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

namespace zovtest {

/// The DER of one Extension around the DER of its value. Join several with +.
std::string extensionDer(zov::Arcs id, std::string_view value, bool critical = false);
/// Critical basic constraints with cA TRUE, and a critical key usage for certificates, CRLs and signatures.
std::string caExtensions();
/// One PEM block, such as of a "CERTIFICATE", a "PRIVATE KEY" or an "X509 CRL".
std::string pemOf(std::string_view label, std::string_view der);

/// A new P-256 pair.
ZOVKRYKeyPair makeKeys();

/// A certificate that is valid from yesterday for a year, with a random serial number, and its keys.
struct Identity {
    std::string der() const { return derOf(*certificate); }
    std::string pem() const { return pemOf("CERTIFICATE", der()); }
    /// The private key as PKCS#8.
    std::string keyDer() const { return bytesOf(privateKey.getKeyBlob()); }
    const ZOVASNTBSCertificate& tbs() const { return certificate->tbsCertificate; }

    ZOVKRYKey publicKey;
    ZOVKRYKey privateKey;
    std::unique_ptr<ZOVASNx509Certificate> certificate;
};

/// Self-signed if `issuer` is null. `extensions` are joined results of extensionDer; the key identifiers are added.
Identity makeIdentity(const std::string& subject, const Identity* issuer, std::string_view extensions = {},
                      const ZOVKRYKeyPair& keys = makeKeys());
/// A root, or with an issuer an intermediate.
Identity makeCa(const std::string& subject = "CN=Test CA", const Identity* issuer = nullptr);
Identity makeLeaf(const Identity& issuer, const std::string& subject = "CN=leaf.example",
                  std::string_view extensions = {});

/// A signed request that asks for `extensions`.
std::unique_ptr<ZOVASNCertificationRequest> makeRequest(const std::string& subject = "CN=leaf.example",
                                                        std::string_view extensions = {},
                                                        const ZOVKRYKeyPair& keys = makeKeys());

/// A v2 CRL that is current from an hour ago until a day from now, and lists `revoked` as of an hour ago.
std::unique_ptr<ZOVASNCertificateList> makeCrl(const Identity& issuer, const std::vector<const Identity*>& revoked = {},
                                               std::string_view extensions = {});

}  // namespace zovtest
