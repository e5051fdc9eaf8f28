// BoringSSL's side of validating a chain and of verifying signatures from DER keys.

#include "../fixtures.h"

#include <benchmark/benchmark.h>
#include <openssl/bytestring.h>
#include <openssl/digest.h>
#include <openssl/evp.h>
#include <openssl/pool.h>
#include <pki/cert_issuer_source_static.h>
#include <pki/certificate_policies.h>
#include <pki/encode_values.h>
#include <pki/parsed_certificate.h>
#include <pki/path_builder.h>
#include <pki/simple_path_builder_delegate.h>
#include <pki/trust_store_in_memory.h>

#include <ctime>

namespace {

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

std::shared_ptr<const bssl::ParsedCertificate> parse(const std::string& der) {
    return bssl::ParsedCertificate::Create(
        bssl::UniquePtr<CRYPTO_BUFFER>(CRYPTO_BUFFER_new(bytesOf(der), der.size(), nullptr)), {}, nullptr);
}

// The leaf and the intermediate are parsed anew each time, and the path builder finds the way from the leaf through
// the intermediate to the root in a trust store made once: RSA-2048, no revocation, any purpose, any policy.
void validateChain(benchmark::State& state) {
    const bench::Chain& chain = bench::chain();
    bssl::TrustStoreInMemory trusted;
    trusted.AddTrustAnchor(parse(chain.root));
    bssl::SimplePathBuilderDelegate delegate(1024, bssl::SimplePathBuilderDelegate::DigestPolicy::kStrong);
    bssl::der::GeneralizedTime now;
    if (!bssl::der::EncodePosixTimeAsGeneralizedTime(std::time(nullptr), &now)) return state.SkipWithError("no time");
    const std::set<bssl::der::Input> anyPolicy{bssl::der::Input(bssl::kAnyPolicyOid)};
    for ([[maybe_unused]] auto iteration : state) {
        bssl::CertIssuerSourceStatic offered;
        offered.AddCert(parse(chain.intermediate));
        bssl::CertPathBuilder builder(parse(chain.leaf), &trusted, &delegate, now, bssl::KeyPurpose::ANY_EKU,
                                      bssl::InitialExplicitPolicy::kFalse, anyPolicy,
                                      bssl::InitialPolicyMappingInhibit::kFalse, bssl::InitialAnyPolicyInhibit::kFalse);
        builder.AddCertIssuerSource(&offered);
        if (!builder.Run().HasValidPath()) return state.SkipWithError("not valid");
    }
}

BENCHMARK(validateChain)->Name("ValidateChain/boringssl");

// The key is decoded from its DER each time, as by the others.
bool verify(const bench::SignedMessage& fixture) {
    CBS in;
    CBS_init(&in, bytesOf(fixture.publicDer), fixture.publicDer.size());
    const bssl::UniquePtr<EVP_PKEY> key(EVP_parse_public_key(&in));
    bssl::ScopedEVP_MD_CTX context;
    const std::string& message = bench::message();
    return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), bytesOf(fixture.signature), fixture.signature.size(), bytesOf(message),
                            message.size()) == 1;
}

void verifySignature(benchmark::State& state, const bench::SignedMessage& (*fixture)()) {
    const bench::SignedMessage& made = fixture();
    for ([[maybe_unused]] auto iteration : state) {
        if (!verify(made)) return state.SkipWithError("wrong result");
    }
}

BENCHMARK_CAPTURE(verifySignature, rsa, bench::rsa2048)->Name("VerifyRsa2048/boringssl");
BENCHMARK_CAPTURE(verifySignature, p256, bench::p256)->Name("VerifyP256/boringssl");

}  // namespace
