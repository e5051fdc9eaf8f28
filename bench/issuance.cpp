// Issuing a certificate with a P-256 CA key, each time from the DER of the request, the CA's certificate and its key;
// and flattening CRLs of growing length.

#include "support/flattened.h"
#include "support/pki.h"

#include <benchmark/benchmark.h>
#include <openssl/decoder.h>
#include <openssl/x509v3.h>

#include <utility>

namespace {

using namespace zovtest;

constexpr unsigned int kDays = 90;

struct Inputs {
    std::string request;
    std::string caCertificate;
    std::string caKey;
};

Inputs makeInputs() {
    const Identity ca = makeCa("CN=Root,O=Example,C=US");
    const std::string host = extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, tlv(0x30, tlv(0x82, "a.example")));
    return {derOf(*makeRequest("CN=a.example,O=Example,C=US", host)), ca.der(), ca.keyDer()};
}

// Both sides take over the request's subject, key and extensions, add a random serial number, the validity and the two
// key identifiers, sign and encode. Neither checks the request's signature. OpenSSL also decodes two keys that ours
// copies as bytes: the request's, which it encodes again into the certificate, and the CA certificate's, which
// d2i_X509 decodes though the CA's key identifier comes from its extension; so OpenSSL's figure is if anything high.
bool issueWithZov(const Inputs& in) {
    ZOVASNCertificationRequest request;
    ZOVASNx509Certificate ca, issued;
    if (readInto(request, in.request) != 0 || readInto(ca, in.caCertificate) != 0) return false;
    const ZOVKRYKey key(ZOVKRYKey::TYPE_PRIVATE, ZOVKRYKey::ALGORITHM_EC, ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER,
                        viewOf(in.caKey));
    ZOVASNUtility::issueCert(issued, request, ca, key, ZOV_X509_V3, "", kDays, nullptr, true, "ecdsawithsha256",
                             nullptr);
    return !ZOVASNUtility::getDEREncoding(issued).empty();
}

template <class T>
auto decode(T* (*read)(T**, const unsigned char**, long), void (*release)(T*), const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return std::unique_ptr<T, void (*)(T*)>(read(nullptr, &cursor, std::ssize(der)), release);
}

bool setRandomSerial(X509* certificate) {
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_new(), BN_free);
    return BN_rand(number.get(), 63, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1 &&
           BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate));
}

bool addExtensions(X509* certificate, X509_REQ* request, X509* ca) {
    STACK_OF(X509_EXTENSION)* const extensions = X509_REQ_get_extensions(request);
    X509V3_CTX context;
    X509V3_set_ctx(&context, ca, certificate, nullptr, nullptr, 0);
    sk_X509_EXTENSION_push(extensions, X509V3_EXT_conf_nid(nullptr, &context, NID_subject_key_identifier, "hash"));
    sk_X509_EXTENSION_push(extensions, X509V3_EXT_conf_nid(nullptr, &context, NID_authority_key_identifier, "keyid"));
    for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
        X509_add_ext(certificate, sk_X509_EXTENSION_value(extensions, i), -1);
    }
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    return X509_get_ext_count(certificate) == 3;
}

// OpenSSL's fastest road from a PKCS #8 EC key to an EVP_PKEY is a decoder made once and used for each key;
// d2i_AutoPrivateKey sets one up at every call.
class KeyDecoder {
public:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> decode(const std::string& der) {
        const unsigned char* cursor = zov::asBytes(der).data();
        size_t length = der.size();
        key_ = nullptr;
        const bool decoded = context_ && OSSL_DECODER_from_data(context_.get(), &cursor, &length) == 1;
        return {decoded ? std::exchange(key_, nullptr) : nullptr, EVP_PKEY_free};
    }

private:
    EVP_PKEY* key_ = nullptr;  // Where the decoder puts each key; declared before the decoder that holds its address.
    const std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> context_{
        OSSL_DECODER_CTX_new_for_pkey(&key_, "DER", "PrivateKeyInfo", "EC", EVP_PKEY_KEYPAIR, nullptr, nullptr),
        OSSL_DECODER_CTX_free};
};

bool issueWithOpenSsl(const Inputs& in) {
    static KeyDecoder keys;
    const auto request = decode(d2i_X509_REQ, X509_REQ_free, in.request);
    const auto ca = decode(d2i_X509, X509_free, in.caCertificate);
    const auto key = keys.decode(in.caKey);
    const std::unique_ptr<X509, decltype(&X509_free)> owner(X509_new(), X509_free);
    X509* const issued = owner.get();
    unsigned char* der = nullptr;
    const bool done = request && ca && key && X509_set_version(issued, X509_VERSION_3) && setRandomSerial(issued) &&
                      X509_set_issuer_name(issued, X509_get_subject_name(ca.get())) &&
                      X509_time_adj_ex(X509_getm_notBefore(issued), -1, 0, nullptr) &&
                      X509_time_adj_ex(X509_getm_notAfter(issued), kDays, 0, nullptr) &&
                      X509_set_subject_name(issued, X509_REQ_get_subject_name(request.get())) &&
                      X509_set_pubkey(issued, X509_REQ_get0_pubkey(request.get())) &&
                      addExtensions(issued, request.get(), ca.get()) &&
                      X509_sign(issued, key.get(), EVP_sha256()) > 0 && i2d_X509(issued, &der) > 0;
    OPENSSL_free(der);
    return done;
}

template <bool (*Issue)(const Inputs&)>
void issueCertificate(benchmark::State& state) {
    const Inputs inputs = makeInputs();
    for ([[maybe_unused]] auto iteration : state) {
        if (!Issue(inputs)) return state.SkipWithError("not issued");
    }
}

// The rate of entries stays level as long as the time is linear.
void flattenCrl(benchmark::State& state, size_t entries) {
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
    const auto crl = makeCrl(ca, std::vector(entries, &leaf));
    for ([[maybe_unused]] auto iteration : state) {
        Flattened list;
        ZOVASNUtility::getData(*crl, list);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(entries));
}

BENCHMARK(issueCertificate<issueWithZov>)->Name("IssueCertificate/zov");
BENCHMARK(issueCertificate<issueWithOpenSsl>)->Name("IssueCertificate/openssl");
BENCHMARK_CAPTURE(flattenCrl, small, 1'000)->Name("FlattenCrl/zov-1000");
BENCHMARK_CAPTURE(flattenCrl, large, 10'000)->Name("FlattenCrl/zov-10000");

}  // namespace
