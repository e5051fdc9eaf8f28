// BoringSSL's side of decoding certificates, the big CRL and the CA bundle. BoringSSL's headers cannot meet OpenSSL's,
// so its cases live here, beside the others' names and inputs.

#include "../fixtures.h"

#include <benchmark/benchmark.h>
#include <openssl/bytestring.h>
#include <openssl/evp.h>
#include <openssl/pool.h>
#include <pki/cert_errors.h>
#include <pki/certificate_policies.h>
#include <pki/crl.h>
#include <pki/parse_certificate.h>
#include <pki/parse_name.h>
#include <pki/parsed_certificate.h>
#include <pki/pem.h>
#include <pki/trust_store_in_memory.h>

#include <fstream>
#include <sstream>

namespace {

using bench::overLeaf;
using bench::overRoots;

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

std::shared_ptr<const bssl::ParsedCertificate> parse(const uint8_t* der, size_t length) {
    return bssl::ParsedCertificate::Create(bssl::UniquePtr<CRYPTO_BUFFER>(CRYPTO_BUFFER_new(der, length, nullptr)), {},
                                           nullptr);
}

// What BoringSSL always does: the structure, the validity, the names (read and normalised, to be compared later), and
// the values of the extensions that path validation reads, of the policies their identifiers only (ours reads their
// qualifiers too); the key is left encoded.
bool asReceived(const std::string& der) { return parse(bytesOf(der), der.size()) != nullptr; }

bool hasExtension(const bssl::ParsedCertificate& certificate, bssl::der::Input id, bssl::ParsedExtension& found) {
    return certificate.GetExtension(id, &found);
}

// What it leaves undone of a complete decoding: the key, and the two extensions whose values it does not read in full.
// The names are parsed again into their attributes, as ours holds them; Create has read them once already to
// normalise them, so this second parse makes BoringSSL's figure, if anything, high.
bool decodeRest(const bssl::ParsedCertificate& certificate) {
    CBS key;
    CBS_init(&key, certificate.tbs().spki_tlv.data(), certificate.tbs().spki_tlv.size());
    const bssl::UniquePtr<EVP_PKEY> decoded(EVP_parse_public_key(&key));
    bssl::RDNSequence subject, issuer;
    if (!decoded || !bssl::ParseName(certificate.tbs().subject_tlv, &subject) ||
        !bssl::ParseName(certificate.tbs().issuer_tlv, &issuer)) {
        return false;
    }
    bssl::ParsedExtension extension;
    if (hasExtension(certificate, bssl::der::Input(bssl::kCrlDistributionPointsOid), extension)) {
        std::vector<bssl::ParsedDistributionPoint> points;
        if (!bssl::ParseCrlDistributionPoints(extension.value, &points)) return false;
    }
    if (hasExtension(certificate, bssl::der::Input(bssl::kCertificatePoliciesOid), extension)) {
        std::vector<bssl::PolicyInformation> policies;
        bssl::CertErrors errors;
        if (!bssl::ParseCertificatePoliciesExtension(extension.value, &policies, &errors)) return false;
    }
    return true;
}

bool completely(const std::string& der) {
    const auto certificate = parse(bytesOf(der), der.size());
    return certificate && decodeRest(*certificate);
}

BENCHMARK_CAPTURE(overRoots, boringssl, completely)->Name("DecodeCertificate/boringssl");
BENCHMARK_CAPTURE(overLeaf, boringssl, completely)->Name("DecodeLeaf/boringssl");
BENCHMARK_CAPTURE(overRoots, boringssl, asReceived)->Name("DecodeCertificateAsReceived/boringssl");
BENCHMARK_CAPTURE(overLeaf, boringssl, asReceived)->Name("DecodeLeafAsReceived/boringssl");

// The CRL -------------------------------------------------------------------------------------------------------------

// BoringSSL parses the outer layers and reads the entries at each look-up: it keeps no decoded list.
struct Crl {
    explicit Crl(const std::string& der) {
        bssl::der::Input tbs, algorithm;
        bssl::der::BitString signature;
        decoded = bssl::ParseCrlCertificateList(bssl::der::Input(der), &tbs, &algorithm, &signature) &&
                  bssl::ParseCrlTbsCertList(tbs, &list);
    }
    bool lists(const std::string& serial) const {
        return bssl::GetCRLStatusForCert(bssl::der::Input(serial), list.version, list.revoked_certificates_tlv) ==
               bssl::CRLRevocationStatus::REVOKED;
    }
    bssl::ParsedCrlTbsCertList list;
    bool decoded = false;
};

BENCHMARK(bench::decodeBigCrl<Crl>)->Name("DecodeBigCrl/boringssl")->Unit(benchmark::kMillisecond);
// One pass over the 1,000 serial numbers reads the whole list a thousand times, so a single repetition is enough: its
// spread is far below its distance from the others.
BENCHMARK(bench::lookUpInBigCrl<Crl>)->Name("LookUpInBigCrl/boringssl")->Unit(benchmark::kMillisecond)->Repetitions(1);

// The CA bundle -------------------------------------------------------------------------------------------------------

// The file is read, its PEM blocks decoded, and each certificate parsed, decoded completely as in DecodeCertificate,
// and added to a trust store.
long loadBundle(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string pem = text.str();
    bssl::TrustStoreInMemory store;
    bssl::PEMTokenizer blocks(pem, {"CERTIFICATE"});
    long count = 0;
    while (blocks.GetNext()) {
        auto certificate = parse(bytesOf(blocks.data()), blocks.data().size());
        if (!certificate || !decodeRest(*certificate)) return -1;
        store.AddTrustAnchor(std::move(certificate));
        ++count;
    }
    return count;
}

void loadCaBundle(benchmark::State& state) {
    for ([[maybe_unused]] auto iteration : state) {
        if (loadBundle(bench::caBundlePath()) != bench::caBundleSize()) {
            return state.SkipWithError("a certificate is missing");
        }
    }
    state.SetItemsProcessed(state.iterations() * bench::caBundleSize());
}

BENCHMARK(loadCaBundle)->Name("LoadCaBundle/boringssl");

}  // namespace
