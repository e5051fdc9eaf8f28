// Decoding certificates and a very large CRL, and looking serial numbers up in it.

#include "decoding.h"
#include "fixtures.h"
#include "support/der.h"

#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <benchmark/benchmark.h>
#include <gnutls/abstract.h>
#include <gnutls/x509-ext.h>
#include <gnutls/x509.h>
#include <mbedtls/x509_crl.h>
#include <mbedtls/x509_crt.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

using bench::decodeCompletely;
using bench::heapInUse;
using bench::overLeaf;
using bench::overRoots;
using zovtest::viewOf;

const unsigned char* bytesOf(const std::string& text) { return zov::asBytes(text).data(); }

// Ours
// -----------------------------------------------------------------------------------------------------------------

// The heap that the decoded certificates hold while all of them are alive, over their DER. Measured once, outside
// the timed loop, so that the time is that of the peers' loop.
double heldPerDer(const std::vector<std::string>& ders) {
    std::vector<std::unique_ptr<ZOVASNx509Certificate>> decoded;
    decoded.reserve(ders.size());
    const double before = heapInUse();
    for (const std::string& der : ders) {
        decoded.push_back(std::make_unique<ZOVASNx509Certificate>());
        ZOVASNCBuffer in(zov::asBytes(der));
        if (decoded.back()->read(in) != 0 || !bench::decodeContents(*decoded.back())) return 0;
    }
    const double held = heapInUse() - before;
    const auto total = std::accumulate(ders.begin(), ders.end(), 0.0,
                                       [](double sum, const std::string& der) { return sum + std::ssize(der); });
    return held / total;
}

void zovRoots(benchmark::State& state) {
    overRoots(state, decodeCompletely);
    state.counters["heap/DER"] = heldPerDer(bench::roots());
}

void zovLeaf(benchmark::State& state) {
    overLeaf(state, decodeCompletely);
    // Many copies, so that what the allocator keeps cached from the timed loop is a small part of the figure.
    state.counters["heap/DER"] = heldPerDer(std::vector<std::string>(100, bench::serverCertificate()));
}

// OpenSSL
// --------------------------------------------------------------------------------------------------------------

// d2i_X509 decodes the names into their entries and makes the canonical form of each by which OpenSSL compares them,
// the validity, and the key (RSA's numbers made, EC's point checked on its curve); each extension that OpenSSL has a
// method for is decoded by it.
bool opensslNormalised(const std::string& der) {
    const unsigned char* in = bytesOf(der);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(d2i_X509(nullptr, &in, std::ssize(der)), X509_free);
    if (!certificate || X509_get0_pubkey(certificate.get()) == nullptr) return false;
    for (int i = 0; i < X509_get_ext_count(certificate.get()); ++i) {
        X509_EXTENSION* const extension = X509_get_ext(certificate.get(), i);
        const X509V3_EXT_METHOD* const method = X509V3_EXT_get(extension);
        if (method == nullptr) continue;
        void* const value = X509V3_EXT_d2i(extension);
        if (value == nullptr) return false;
        if (method->it != nullptr) {
            ASN1_item_free(static_cast<ASN1_VALUE*>(value), ASN1_ITEM_ptr(method->it));
        } else {
            method->ext_free(value);
        }
    }
    return true;
}

// GnuTLS
// ---------------------------------------------------------------------------------------------------------------

template <class T>
using Gnutls = std::unique_ptr<std::remove_pointer_t<T>, void (*)(T)>;

template <class T>
bool gnutlsRead(const gnutls_datum_t& value, int (*init)(T*), void (*deinit)(T),
                int (*import)(const gnutls_datum_t*, T, unsigned int)) {
    T made = nullptr;
    if (init(&made) < 0) return false;
    const Gnutls<T> owned(made, deinit);
    return import(&value, made, 0) >= 0;
}

// The values of the extensions that GnuTLS has a type for, each read into that type.
bool gnutlsExtension(const char* oid, const gnutls_datum_t& value) {
    const std::string_view id(oid);
    if (id == GNUTLS_X509EXT_OID_BASIC_CONSTRAINTS) {
        unsigned int ca = 0;
        int path = 0;
        return gnutls_x509_ext_import_basic_constraints(&value, &ca, &path) >= 0;
    }
    if (id == GNUTLS_X509EXT_OID_KEY_USAGE) {
        unsigned int usage = 0;
        return gnutls_x509_ext_import_key_usage(&value, &usage) >= 0;
    }
    if (id == GNUTLS_X509EXT_OID_SUBJECT_KEY_ID) {
        gnutls_datum_t key{};
        const bool read = gnutls_x509_ext_import_subject_key_id(&value, &key) >= 0;
        gnutls_free(key.data);
        return read;
    }
    if (id == GNUTLS_X509EXT_OID_PRIVATE_KEY_USAGE_PERIOD) {
        time_t from = 0, until = 0;
        return gnutls_x509_ext_import_private_key_usage_period(&value, &from, &until) >= 0;
    }
    if (id == GNUTLS_X509EXT_OID_SAN || id == GNUTLS_X509EXT_OID_IAN) {
        return gnutlsRead(value, gnutls_subject_alt_names_init, gnutls_subject_alt_names_deinit,
                          gnutls_x509_ext_import_subject_alt_names);
    }
    if (id == GNUTLS_X509EXT_OID_AUTHORITY_KEY_ID) {
        return gnutlsRead(value, gnutls_x509_aki_init, gnutls_x509_aki_deinit, gnutls_x509_ext_import_authority_key_id);
    }
    if (id == GNUTLS_X509EXT_OID_EXTENDED_KEY_USAGE) {
        return gnutlsRead(value, gnutls_x509_key_purpose_init, gnutls_x509_key_purpose_deinit,
                          gnutls_x509_ext_import_key_purposes);
    }
    if (id == GNUTLS_X509EXT_OID_CRL_DIST_POINTS) {
        return gnutlsRead(value, gnutls_x509_crl_dist_points_init, gnutls_x509_crl_dist_points_deinit,
                          gnutls_x509_ext_import_crl_dist_points);
    }
    if (id == GNUTLS_X509EXT_OID_CRT_POLICY) {
        return gnutlsRead(value, gnutls_x509_policies_init, gnutls_x509_policies_deinit,
                          gnutls_x509_ext_import_policies);
    }
    if (id == GNUTLS_X509EXT_OID_AUTHORITY_INFO_ACCESS) {
        return gnutlsRead(value, gnutls_x509_aia_init, gnutls_x509_aia_deinit, gnutls_x509_ext_import_aia);
    }
    if (id == GNUTLS_X509EXT_OID_NAME_CONSTRAINTS) {
        return gnutlsRead(value, gnutls_x509_name_constraints_init, gnutls_x509_name_constraints_deinit,
                          gnutls_x509_ext_import_name_constraints);
    }
    return true;
}

// The import decodes the whole tree, names and validity included; the key's numbers are made from it and its
// parameters checked (for EC, that the point lies on its curve), and the extensions' values read from it.
bool gnutlsCompletely(const std::string& der) {
    const gnutls_datum_t in{const_cast<unsigned char*>(bytesOf(der)), static_cast<unsigned int>(der.size())};
    gnutls_x509_crt_t made = nullptr;
    if (gnutls_x509_crt_init(&made) < 0) return false;
    const Gnutls<gnutls_x509_crt_t> certificate(made, gnutls_x509_crt_deinit);
    if (gnutls_x509_crt_import(made, &in, GNUTLS_X509_FMT_DER) < 0) return false;
    gnutls_pubkey_t key = nullptr;
    if (gnutls_pubkey_init(&key) < 0) return false;
    const Gnutls<gnutls_pubkey_t> ownedKey(key, gnutls_pubkey_deinit);
    if (gnutls_pubkey_import_x509(key, made, 0) < 0 || gnutls_pubkey_verify_params(key) < 0) return false;
    gnutls_datum_t numbers[2]{};
    gnutls_ecc_curve_t curve{};
    const int algorithm = gnutls_pubkey_get_pk_algorithm(key, nullptr);
    const int exported = algorithm == GNUTLS_PK_RSA
                             ? gnutls_pubkey_export_rsa_raw2(key, &numbers[0], &numbers[1], 0)
                             : gnutls_pubkey_export_ecc_raw2(key, &curve, &numbers[0], &numbers[1], 0);
    gnutls_free(numbers[0].data);
    gnutls_free(numbers[1].data);
    if (exported < 0) return false;
    for (unsigned int i = 0;; ++i) {
        char oid[128];
        size_t length = sizeof oid;
        unsigned int critical = 0;
        const int found = gnutls_x509_crt_get_extension_info(made, i, oid, &length, &critical);
        if (found == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE) return true;
        gnutls_datum_t value{};
        if (found < 0 || gnutls_x509_crt_get_extension_data2(made, i, &value) < 0) return false;
        const bool read = gnutlsExtension(oid, value);
        gnutls_free(value.data);
        if (!read) return false;
    }
}

// mbedTLS
// --------------------------------------------------------------------------------------------------------------

// It decodes names, validity, the key (its numbers made and checked, for EC that the point lies on its curve) and
// each extension that it knows as it parses: it has no other way.
bool mbedtlsCompletely(const std::string& der) {
    mbedtls_x509_crt certificate;
    mbedtls_x509_crt_init(&certificate);
    const bool decoded = mbedtls_x509_crt_parse_der(&certificate, bytesOf(der), der.size()) == 0;
    mbedtls_x509_crt_free(&certificate);
    return decoded;
}

// The cases
// ------------------------------------------------------------------------------------------------------------

// Decoded completely: names into their attributes, validity, the key imported (RSA's numbers made, EC's point checked
// to lie on its curve), and every extension that the side knows into its own type. Ours also reports the heap that a
// decoded certificate holds, as a multiple of its DER. OpenSSL cannot read a name without normalising it, so it is
// measured below, beside the cases that normalise names.
BENCHMARK(zovRoots)->Name("DecodeCertificate/zov");
BENCHMARK_CAPTURE(overRoots, gnutls, gnutlsCompletely)->Name("DecodeCertificate/gnutls");
BENCHMARK_CAPTURE(overRoots, mbedtls, mbedtlsCompletely)->Name("DecodeCertificate/mbedtls");
BENCHMARK(zovLeaf)->Name("DecodeLeaf/zov");
BENCHMARK_CAPTURE(overLeaf, gnutls, gnutlsCompletely)->Name("DecodeLeaf/gnutls");
BENCHMARK_CAPTURE(overLeaf, mbedtls, mbedtlsCompletely)->Name("DecodeLeaf/mbedtls");
// As completely, and the subject and issuer normalised for matching: ours folds them as its name comparison does,
// OpenSSL makes its canonical encoding of each name as d2i_X509 reads it, BoringSSL's ParsedCertificate::Create
// normalises them.
BENCHMARK_CAPTURE(overRoots, zov, bench::decodeNormalised)->Name("DecodeCertificateNormalised/zov");
BENCHMARK_CAPTURE(overRoots, openssl, opensslNormalised)->Name("DecodeCertificateNormalised/openssl");
BENCHMARK_CAPTURE(overLeaf, zov, bench::decodeNormalised)->Name("DecodeLeafNormalised/zov");
BENCHMARK_CAPTURE(overLeaf, openssl, opensslNormalised)->Name("DecodeLeafNormalised/openssl");
// As a certificate is received for validation: the structure, the names read and normalised for matching, the
// validity, and the values of the extensions that path validation reads; the key is left encoded. BoringSSL's side
// does this whenever it parses a certificate.
BENCHMARK_CAPTURE(overRoots, zov, bench::decodeForValidation)->Name("DecodeCertificateAsReceived/zov");
BENCHMARK_CAPTURE(overLeaf, zov, bench::decodeForValidation)->Name("DecodeLeafAsReceived/zov");

// The big CRL
// ----------------------------------------------------------------------------------------------------------

struct ZovCrl {
    explicit ZovCrl(const std::string& der) {
        ZOVASNCBuffer in(zov::asBytes(der));
        decoded = crl.read(in) == 0;
    }
    bool lists(const std::string& serial) const {
        ZOVASNInteger wanted;
        ZOVASNRevokedCertificate entry;
        return wanted.set_value(viewOf(serial)) == 0 &&
               crl.tbsCertList.findRevokedCertificate(wanted, entry, true, crl.tbsCertList.issuer);
    }
    ZOVASNCertificateList crl;
    bool decoded = false;
};

struct OpensslCrl {
    explicit OpensslCrl(const std::string& der) {
        const unsigned char* in = bytesOf(der);
        crl.reset(d2i_X509_CRL(nullptr, &in, std::ssize(der)));
        decoded = crl != nullptr;
    }
    bool lists(const std::string& serial) const {
        const std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> wanted(ASN1_INTEGER_new(), ASN1_INTEGER_free);
        X509_REVOKED* entry = nullptr;
        return ASN1_STRING_set(wanted.get(), serial.data(), static_cast<int>(serial.size())) == 1 &&
               X509_CRL_get0_by_serial(crl.get(), &entry, wanted.get()) == 1;
    }
    std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl{nullptr, X509_CRL_free};
    bool decoded = false;
};

struct MbedtlsCrl {
    explicit MbedtlsCrl(const std::string& der) {
        mbedtls_x509_crl_init(&crl);
        decoded = mbedtls_x509_crl_parse_der(&crl, bytesOf(der), der.size()) == 0;
    }
    ~MbedtlsCrl() { mbedtls_x509_crl_free(&crl); }
    MbedtlsCrl(const MbedtlsCrl&) = delete;
    MbedtlsCrl& operator=(const MbedtlsCrl&) = delete;
    bool lists(const std::string& serial) const {
        mbedtls_x509_crt wanted;
        mbedtls_x509_crt_init(&wanted);
        wanted.serial.p = const_cast<unsigned char*>(bytesOf(serial));
        wanted.serial.len = serial.size();
        return mbedtls_x509_crt_is_revoked(&wanted, &crl) == 1;
    }
    mbedtls_x509_crl crl;
    bool decoded = false;
};

// Each side decodes the CRL as it would for a look-up, and makes its one look-up. Ours keeps the entries as bytes,
// and the look-up reads every one of them once to build the index that later look-ups use. OpenSSL makes an object of
// each entry as it decodes, and the look-up sorts them. mbedTLS makes an object of each entry, in a list that the
// look-up walks. BoringSSL, in its own file, keeps the entries as bytes and reads them at every look-up.
BENCHMARK(bench::decodeBigCrl<ZovCrl>)->Name("DecodeBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK(bench::decodeBigCrl<OpensslCrl>)->Name("DecodeBigCrl/openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(bench::decodeBigCrl<MbedtlsCrl>)->Name("DecodeBigCrl/mbedtls")->Unit(benchmark::kMillisecond);
// Each side answers the same 1,000 serial numbers in each iteration. mbedTLS walks its list at every look-up, so a
// single repetition of it is enough: its spread is far below its distance from the others.
BENCHMARK(bench::lookUpInBigCrl<ZovCrl>)->Name("LookUpInBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK(bench::lookUpInBigCrl<OpensslCrl>)->Name("LookUpInBigCrl/openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(bench::lookUpInBigCrl<MbedtlsCrl>)
    ->Name("LookUpInBigCrl/mbedtls")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(1);

}  // namespace
