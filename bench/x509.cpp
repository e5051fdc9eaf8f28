// Decoding certificates and a very large CRL.

#include "support/der.h"

#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <benchmark/benchmark.h>
#include <gnutls/x509.h>
#include <malloc.h>
#include <mbedtls/x509_crl.h>
#include <mbedtls/x509_crt.h>
#include <openssl/x509.h>

#include <memory>

namespace {

using zovtest::fromHex;
using zovtest::viewOf;

const unsigned char* bytesOf(const std::string& text) { return zov::asBytes(text).data(); }

const std::vector<std::string>& roots() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> ders;
        for (const std::string& file : zovtest::caCertificateFiles()) {
            ders.push_back(zovtest::pemBodies(zovtest::readFile(file)).at(0));
        }
        return ders;
    }();
    return all;
}

bool zovCertificate(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    return certificate.read(in) == 0;
}

bool opensslCertificate(const std::string& der) {
    const unsigned char* in = bytesOf(der);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(d2i_X509(nullptr, &in, std::ssize(der)), X509_free);
    return certificate != nullptr;
}

bool gnutlsCertificate(const std::string& der) {
    const gnutls_datum_t in{const_cast<unsigned char*>(bytesOf(der)), static_cast<unsigned int>(der.size())};
    gnutls_x509_crt_t certificate = nullptr;
    const bool decoded =
        gnutls_x509_crt_init(&certificate) == 0 && gnutls_x509_crt_import(certificate, &in, GNUTLS_X509_FMT_DER) == 0;
    gnutls_x509_crt_deinit(certificate);
    return decoded;
}

// The floor: it builds no tree, and only notes where the fields lie.
bool mbedtlsCertificate(const std::string& der) {
    mbedtls_x509_crt certificate;
    mbedtls_x509_crt_init(&certificate);
    const bool decoded = mbedtls_x509_crt_parse_der(&certificate, bytesOf(der), der.size()) == 0;
    mbedtls_x509_crt_free(&certificate);
    return decoded;
}

/// One iteration decodes every root.
void DecodeCertificate(benchmark::State& state, bool (*decode)(const std::string&)) {
    const std::vector<std::string>& ders = roots();
    for ([[maybe_unused]] auto iteration : state) {
        for (const std::string& der : ders) {
            if (!decode(der)) return state.SkipWithError("a root does not decode");
        }
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(ders));
}

BENCHMARK_CAPTURE(DecodeCertificate, zov, zovCertificate);
BENCHMARK_CAPTURE(DecodeCertificate, openssl, opensslCertificate);
BENCHMARK_CAPTURE(DecodeCertificate, gnutls, gnutlsCertificate);
BENCHMARK_CAPTURE(DecodeCertificate, mbedtls, mbedtlsCertificate);

constexpr unsigned long kCrlEntries = 1'000'000;

/// Sixteen bytes, in no order, different for each number.
std::string serialOf(unsigned long number) {
    const unsigned long words[] = {number * 0x9E3779B97F4A7C15, number};
    std::string serial(reinterpret_cast<const char*>(words), sizeof words);
    serial[0] = 0x5A;  // Positive, and without padding.
    return serial;
}

const std::string& bigCrl() {
    static const std::string der = [] {
        using zovtest::tlv;
        const std::string algorithm = fromHex("300d 0609 2a864886f70d01010b 0500");
        const std::string issuer = zovtest::commonNameDer("Big CA");
        const std::string date = tlv(0x17, "240229130509Z");
        std::string entries;
        for (unsigned long i = 0; i < kCrlEntries; ++i) entries += tlv(0x30, tlv(0x02, serialOf(i)) + date);
        const std::string body = tlv(0x30, fromHex("020101") + algorithm + issuer + date + date + tlv(0x30, entries));
        return tlv(0x30, body + algorithm + tlv(0x03, std::string(257, '\0')));
    }();
    return der;
}

double heapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// Each of these decodes the CRL, looks for a serial number that is not listed, and notes the heap before it lets go.

bool zovCrl(const std::string& der, const std::string& serial, double& heap) {
    ZOVASNCertificateList crl;
    ZOVASNCBuffer in(zov::asBytes(der));
    ZOVASNInteger wanted;
    ZOVASNRevokedCertificate entry;
    const bool missed = crl.read(in) == 0 && wanted.set_value(viewOf(serial)) == 0 &&
                        !crl.tbsCertList.findRevokedCertificate(wanted, entry, true, crl.tbsCertList.issuer);
    heap = heapInUse();
    return missed;
}

bool opensslCrl(const std::string& der, const std::string& serial, double& heap) {
    const unsigned char* in = bytesOf(der);
    const std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(d2i_X509_CRL(nullptr, &in, std::ssize(der)),
                                                                  X509_CRL_free);
    const std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> wanted(ASN1_INTEGER_new(), ASN1_INTEGER_free);
    X509_REVOKED* entry = nullptr;
    const bool missed = crl && ASN1_STRING_set(wanted.get(), serial.data(), static_cast<int>(serial.size())) == 1 &&
                        X509_CRL_get0_by_serial(crl.get(), &entry, wanted.get()) == 0;
    heap = heapInUse();
    return missed;
}

bool mbedtlsCrl(const std::string& der, const std::string& serial, double& heap) {
    mbedtls_x509_crl crl;
    mbedtls_x509_crl_init(&crl);
    mbedtls_x509_crt wanted;
    mbedtls_x509_crt_init(&wanted);
    wanted.serial.p = const_cast<unsigned char*>(bytesOf(serial));
    wanted.serial.len = serial.size();
    const bool missed = mbedtls_x509_crl_parse_der(&crl, bytesOf(der), der.size()) == 0 &&
                        mbedtls_x509_crt_is_revoked(&wanted, &crl) == 0;
    heap = heapInUse();
    mbedtls_x509_crl_free(&crl);
    return missed;
}

void DecodeBigCrl(benchmark::State& state, bool (*decodeAndMiss)(const std::string&, const std::string&, double&)) {
    const std::string& der = bigCrl();
    const std::string serial = serialOf(kCrlEntries);
    const double before = heapInUse();
    double heap = 0;
    for ([[maybe_unused]] auto iteration : state) {
        if (!decodeAndMiss(der, serial, heap)) return state.SkipWithError("the CRL does not decode, or lists too much");
    }
    state.counters["heap/DER"] = (heap - before) / static_cast<double>(der.size());
}

BENCHMARK_CAPTURE(DecodeBigCrl, zov, zovCrl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeBigCrl, openssl, opensslCrl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeBigCrl, mbedtls, mbedtlsCrl)->Unit(benchmark::kMillisecond);

}  // namespace
