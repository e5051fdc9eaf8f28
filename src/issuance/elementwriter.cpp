// The forms in which values enter a flattened view.
#include "issuance/elementwriter.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

#include <cstring>

namespace {

constexpr char kSource[] = "zovasnutility";

struct BlockDeleter {
    void operator()(unsigned char* block) const noexcept { zov_free(block); }
};

}  // namespace

void ZOVASNUtility::addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVASNCBuffer& bytes) {
    if (bytes.data_len == 0) return;
    std::unique_ptr<unsigned char, BlockDeleter> block(static_cast<unsigned char*>(zov_malloc(bytes.data_len)));
    std::memcpy(block.get(), bytes.data, bytes.data_len);
    veb_cert_data_elem_t& element = list.emplace_back();
    element = {id, block.release(), bytes.data_len};
}

void ZOVASNUtility::addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVBuffer& bytes) {
    addCertElem(list, id, bytes.get());
}

void ZOVASNUtility::addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVString& text) {
    if (text.empty()) return;
    const size_t length = text.length() + (text.view().back() == '\0' ? 0 : 1);
    addCertElem(list, id, ZOVASNCBuffer(zov::asBytes({text.c_str(), length})));
}

namespace zov {

void ElementWriter::name(CertElement id, const ZOVASNx500Name& value) {
    text(id, ZOVASNUtility::getRFC2253String(value, false, ZOV_UTF8_STRING));
}

void ElementWriter::oid(CertElement id, const ZOVASNObjectID& value) {
    ZOVASNBuffer dotted;
    ZOV_CHECK_ASN(value.display(dotted));
    text(id, ZOVString(dotted));
}

void ElementWriter::algorithm(CertElement oidId, CertElement nameId, const ZOVASNAlgorithmID& value) {
    oid(oidId, value.algorithm);
    ZOVASNBuffer registered;
    ZOV_CHECK_ASN(value.algorithm.display_name(registered));
    text(nameId, ZOVString(registered));
}

void ElementWriter::time(CertElement secondsId, CertElement textId, const ZOVASNMerinTime& value) {
    ZOVVariantTime moment;
    ZOV_CHECK_ASN(value.get_value(moment));
    ZOVString seconds, calendar;
    moment.get_numvalue(seconds);
    moment.get_value(calendar);
    text(secondsId, seconds);
    text(textId, calendar);
}

void ElementWriter::encoding(const ZOVBuffer& der) {
    bytes(kElementDer, der);
    text(kElementBase64, ZOVUtility::toString(ZOVKRYUtility::encodeData_BASE64(der.get(), nullptr)));
}

}  // namespace zov
