// Comparing and printing the subjects of the system's root certificates, each time from their DER.

#include "support/names.h"

#include <benchmark/benchmark.h>
#include <openssl/x509.h>

namespace {

using OpenSslName = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

bool decode(ZOVASNx500Name& name, const std::string& der) {
    ZOVASNCBuffer view(zov::asBytes(der));
    return name.read(view) == 0;
}

OpenSslName decodeWithOpenSsl(const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return {d2i_X509_NAME(nullptr, &cursor, static_cast<long>(der.size())), X509_NAME_free};
}

// CompareNames: each side decodes a subject twice from its DER and compares the two copies, as a chain's issuer meets
// its issuer's subject; a name meets itself, so no comparison can stop early. Both fold case and spaces in the
// directory strings (RFC 5280, 7.1): ours as it compares, attribute by attribute, and OpenSSL as it decodes, into a
// canonical encoding that X509_NAME_cmp then compares as bytes.
bool compareWithZov(const std::string& der) {
    ZOVASNx500Name a, b;
    return decode(a, der) && decode(b, der) && ZOVASNx500Name::compare(a, b) == 0;
}

bool compareWithOpenSsl(const std::string& der) {
    const OpenSslName a = decodeWithOpenSsl(der), b = decodeWithOpenSsl(der);
    return a && b && X509_NAME_cmp(a.get(), b.get()) == 0;
}

// PrintName: each side decodes a subject from its DER and writes it as RFC 2253 text, last RDN first, with the
// bytes above 0x7F of its UTF-8 escaped as \hh. The two texts differ only in the case of those hexadecimal digits, and
// in the keyword of a type beyond RFC 2253's list, for which OpenSSL writes its short name and ours its own keyword or
// the dotted number.
bool printWithZov(const std::string& der) {
    ZOVASNx500Name name;
    return decode(name, der) && name.getRFC2253String(false, ZOV_UTF8_STRING).length() > 0;
}

bool printWithOpenSsl(const std::string& der) {
    static const std::unique_ptr<BIO, decltype(&BIO_free)> text(BIO_new(BIO_s_mem()), BIO_free);
    const OpenSslName name = decodeWithOpenSsl(der);
    return name && BIO_reset(text.get()) == 1 && X509_NAME_print_ex(text.get(), name.get(), 0, XN_FLAG_RFC2253) > 0;
}

// One iteration is one subject.
template <bool (*Work)(const std::string&)>
void overSubjects(benchmark::State& state) {
    const std::vector<std::string> subjects = zovtest::caSubjects();
    size_t next = 0;
    for ([[maybe_unused]] auto iteration : state) {
        if (!Work(subjects[next++ % subjects.size()])) return state.SkipWithError("wrong result");
    }
}

BENCHMARK(overSubjects<compareWithZov>)->Name("CompareNames/zov");
BENCHMARK(overSubjects<compareWithOpenSsl>)->Name("CompareNames/openssl");
BENCHMARK(overSubjects<printWithZov>)->Name("PrintName/zov");
BENCHMARK(overSubjects<printWithOpenSsl>)->Name("PrintName/openssl");

}  // namespace
