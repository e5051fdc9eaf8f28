// The inputs and loops that several cases share. It includes no header but Google Benchmark's and the standard ones,
// so that the BoringSSL cases, which cannot see OpenSSL's headers or ours, read the same bytes as the others.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

/// The DER of each root in the system's CA bundle.
const std::vector<std::string>& roots();
/// One PEM file of every root, and how many it holds.
const std::string& caBundlePath();
long caBundleSize();

/// A server certificate with the extensions that a public CA puts in one: basic constraints, key usage, extended key
/// usage, subject alternative names, both key identifiers, authority information access, CRL distribution points and
/// certificate policies. RSA-2048.
const std::string& serverCertificate();

/// One iteration decodes every root, and each must decode; the rate counts roots.
void overRoots(benchmark::State& state, bool (*decode)(const std::string&));
/// One iteration decodes serverCertificate(), which must decode.
void overLeaf(benchmark::State& state, bool (*decode)(const std::string&));

/// A leaf, an intermediate and a root, RSA-2048 throughout.
struct Chain {
    std::string root, intermediate, leaf;
};
const Chain& chain();

constexpr unsigned long kCrlEntries = 1'000'000;
/// Sixteen bytes, in no order, different for each number. The CRL lists the numbers below kCrlEntries.
std::string serialOf(unsigned long number);
/// A v1 CRL of kCrlEntries entries.
const std::string& bigCrl();
/// The serial numbers that a look-up case asks for in turn: listed ones spread over the whole list, and as many that
/// are not listed, shuffled so that any run of them has both kinds.
struct Wanted {
    std::string serial;
    bool listed;
};
const std::vector<Wanted>& wantedSerials();

/// About as long as the signed part of a certificate.
const std::string& message();
/// A key pair in DER (SubjectPublicKeyInfo and PKCS #8), with a SHA-256 signature over message().
struct SignedMessage {
    std::string publicDer, privateDer, signature;
};
const SignedMessage& rsa2048();
const SignedMessage& p256();

/// The heap in use, from the allocator's own counts.
double heapInUse();

}  // namespace bench
