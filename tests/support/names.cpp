// Distinguished names for tests, benchmarks and fuzzers.

#include "support/names.h"

#include <stdexcept>

namespace zovtest {
namespace {

// Both are views into the caller's DER, which must outlive them. `whole` includes the tag and
// length bytes.
struct Element {
    std::string_view whole;
    std::string_view content;
};

// Cuts the first element off the front of `der`, so repeated calls walk through siblings. Tags are
// taken to be one byte long.
Element takeElement(std::string_view& der) {
    size_t header = 2;
    size_t length = static_cast<unsigned char>(der.at(1));
    // In the long form the low seven bits count the length bytes that follow. For 30 82 01 0A the
    // header is 4 bytes and the length 266, so `whole` has 270.
    if (length > 0x80) {
        header += length - 0x80;
        length = 0;
        for (const unsigned char byte : der.substr(2, header - 2)) length = length << 8 | byte;
    }
    const Element element{der.substr(0, header + length), der.substr(header, length)};
    der.remove_prefix(element.whole.size());
    return element;
}

}  // namespace

void useRfc2253(ZOVASNx500Name& name) {
    name.set_syntax_1779();
    name.set_rdn_separator(',');
}

std::unique_ptr<ZOVASNx500Name> nameFromText(std::string_view text) {
    auto name = std::make_unique<ZOVASNx500Name>();
    // The syntax must be set before the text is parsed.
    useRfc2253(*name);
    if (name->set_value_IA5(viewOf(text)) != 0) throw std::runtime_error("not a name: " + std::string(text));
    return name;
}

std::unique_ptr<ZOVASNx500Name> nameFromDer(std::string_view der) {
    auto name = std::make_unique<ZOVASNx500Name>();
    ZOVASNCBuffer view = viewOf(der);
    if (name->read(view) != 0) throw std::runtime_error("not a name: " + toHex(der));
    return name;
}

CertificateNames namesInCertificate(std::string_view der) {
    std::string_view certificate = takeElement(der).content;
    std::string_view fields = takeElement(certificate).content;
    // The version is optional in DER; skipping it unconditionally would shift every later field by
    // one.
    if (fields.starts_with('\xA0')) takeElement(fields);  // version
    takeElement(fields);                                  // serialNumber
    takeElement(fields);                                  // signature
    const std::string issuer(takeElement(fields).whole);
    takeElement(fields);  // validity
    return {issuer, std::string(takeElement(fields).whole)};
}

std::vector<std::string> caSubjects() {
    std::vector<std::string> subjects;
    for (const std::string& file : caCertificateFiles()) {
        // Only the first PEM block of a file counts, which keeps subjects and files in step.
        subjects.push_back(namesInCertificate(pemBodies(readFile(file)).at(0)).subject);
    }
    return subjects;
}

}  // namespace zovtest
