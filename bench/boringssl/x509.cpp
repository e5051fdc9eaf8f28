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
#include <pki/extended_key_usage.h>
#include <pki/general_names.h>
#include <pki/name_constraints.h>
#include <pki/parse_certificate.h>
#include <pki/parse_name.h>
#include <pki/parsed_certificate.h>
#include <pki/pem.h>
#include <pki/signature_algorithm.h>
#include <pki/trust_store_in_memory.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using bench::overLeaf;
using bench::overRoots;

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// id-ce-issuerAltName (RFC 5280, 4.2.1.7), for which BoringSSL has no constant.
constexpr uint8_t kIssuerAltNameOid[] = {0x55, 0x1d, 0x12};

std::shared_ptr<const bssl::ParsedCertificate> parse(const uint8_t* der, size_t length) {
    return bssl::ParsedCertificate::Create(bssl::UniquePtr<CRYPTO_BUFFER>(CRYPTO_BUFFER_new(der, length, nullptr)), {},
                                           nullptr);
}

// The key into its own type: RSA's numbers made, EC's point checked to lie on its curve.
bool importKey(bssl::der::Input spki) {
    CBS key;
    CBS_init(&key, spki.data(), spki.size());
    return bssl::UniquePtr<EVP_PKEY>(EVP_parse_public_key(&key)) != nullptr;
}

// Each extension that BoringSSL has a parser for, into its type; the others are left as they are.
bool readExtension(const bssl::ParsedExtension& extension) {
    using bssl::der::Input;
    const Input id = extension.oid;
    const Input value = extension.value;
    bssl::CertErrors errors;
    if (id == Input(bssl::kBasicConstraintsOid)) {
        bssl::ParsedBasicConstraints constraints;
        return bssl::ParseBasicConstraints(value, &constraints);
    }
    if (id == Input(bssl::kKeyUsageOid)) {
        bssl::der::BitString usage;
        return bssl::ParseKeyUsage(value, &usage);
    }
    if (id == Input(bssl::kExtKeyUsageOid)) {
        std::vector<Input> purposes;
        return bssl::ParseEKUExtension(value, &purposes);
    }
    if (id == Input(bssl::kSubjectAltNameOid) || id == Input(kIssuerAltNameOid)) {
        return bssl::GeneralNames::Create(value, &errors) != nullptr;
    }
    if (id == Input(bssl::kNameConstraintsOid)) {
        return bssl::NameConstraints::Create(value, extension.critical, &errors) != nullptr;
    }
    if (id == Input(bssl::kAuthorityKeyIdentifierOid)) {
        bssl::ParsedAuthorityKeyIdentifier identifier;
        return bssl::ParseAuthorityKeyIdentifier(value, &identifier);
    }
    if (id == Input(bssl::kSubjectKeyIdentifierOid)) {
        Input identifier;
        return bssl::ParseSubjectKeyIdentifier(value, &identifier);
    }
    if (id == Input(bssl::kAuthorityInfoAccessOid)) {
        std::vector<bssl::AuthorityInfoAccessDescription> access;
        return bssl::ParseAuthorityInfoAccess(value, &access);
    }
    if (id == Input(bssl::kCrlDistributionPointsOid)) {
        std::vector<bssl::ParsedDistributionPoint> points;
        return bssl::ParseCrlDistributionPoints(value, &points);
    }
    if (id == Input(bssl::kCertificatePoliciesOid)) {
        std::vector<bssl::PolicyInformation> policies;
        return bssl::ParseCertificatePoliciesExtension(value, &policies, &errors);
    }
    if (id == Input(bssl::kPolicyMappingsOid)) {
        std::vector<bssl::ParsedPolicyMapping> mappings;
        return bssl::ParsePolicyMappings(value, &mappings);
    }
    if (id == Input(bssl::kPolicyConstraintsOid)) {
        bssl::ParsedPolicyConstraints constraints;
        return bssl::ParsePolicyConstraints(value, &constraints);
    }
    if (id == Input(bssl::kInhibitAnyPolicyOid)) return bssl::ParseInhibitAnyPolicy(value).has_value();
    return true;
}

// Decoded completely, as DecodeCertificate decodes on every side, by the parsers that ParsedCertificate::Create is
// made of, without the normalising of names that Create adds: the structure, the signature algorithm, the validity,
// the names into their attributes, the key imported, and every extension that it has a parser for.
bool completely(const std::string& der) {
    bssl::der::Input tbsDer, algorithm;
    bssl::der::BitString signature;
    bssl::ParsedTbsCertificate tbs;
    bssl::RDNSequence subject, issuer;
    std::map<bssl::der::Input, bssl::ParsedExtension> extensions;
    if (!bssl::ParseCertificate(bssl::der::Input(der), &tbsDer, &algorithm, &signature, nullptr) ||
        !bssl::ParseTbsCertificate(tbsDer, {}, &tbs, nullptr) || !bssl::ParseName(tbs.issuer_tlv, &issuer) ||
        !bssl::ParseName(tbs.subject_tlv, &subject) || !importKey(tbs.spki_tlv) ||
        (tbs.extensions_tlv && !bssl::ParseExtensions(*tbs.extensions_tlv, &extensions))) {
        return false;
    }
    // A signature algorithm that it does not know is no failure of decoding, as with Create.
    benchmark::DoNotOptimize(bssl::ParseSignatureAlgorithm(algorithm));
    for (const auto& [id, extension] : extensions) {
        if (!readExtension(extension)) return false;
    }
    return true;
}

// What ParsedCertificate::Create always does: the structure, the validity, the names (read and normalised, to be
// compared later), and the values of the extensions that path validation reads, of the policies their identifiers
// only (ours reads their qualifiers too); the key is left encoded.
bool asReceived(const std::string& der) { return parse(bytesOf(der), der.size()) != nullptr; }

bool hasExtension(const bssl::ParsedCertificate& certificate, bssl::der::Input id, bssl::ParsedExtension& found) {
    return certificate.GetExtension(id, &found);
}

// What Create leaves undone of a complete decoding: the key, and the two extensions whose values it does not read in
// full. Create has read the names into their attributes once already, to normalise them.
bool decodeRest(const bssl::ParsedCertificate& certificate) {
    if (!importKey(certificate.tbs().spki_tlv)) return false;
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

// Decoded completely with the names normalised: Create, then the rest.
bool normalised(const std::string& der) {
    const auto certificate = parse(bytesOf(der), der.size());
    return certificate && decodeRest(*certificate);
}

BENCHMARK_CAPTURE(overRoots, boringssl, completely)->Name("DecodeCertificate/boringssl");
BENCHMARK_CAPTURE(overLeaf, boringssl, completely)->Name("DecodeLeaf/boringssl");
BENCHMARK_CAPTURE(overRoots, boringssl, normalised)->Name("DecodeCertificateNormalised/boringssl");
BENCHMARK_CAPTURE(overLeaf, boringssl, normalised)->Name("DecodeLeafNormalised/boringssl");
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

// The file is read, its PEM blocks decoded, and each certificate decoded completely with its names normalised, as in
// DecodeCertificateNormalised, and added to a trust store.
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
