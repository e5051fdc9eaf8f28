// Appends values of several kinds to a flattened view.
#pragma once

#include <zov/asn1/zovasnutility.h>
#include <zov/issuance/certdata.h>
#include <zov/runtime/zovutility.h>

namespace zov {

/// A value that cannot be rendered throws ZOVASNException; one that renders as nothing appends nothing.
class ElementWriter {
public:
    explicit ElementWriter(ZOVVector<veb_cert_data_elem_t>& list) noexcept : list_(list) {}

    void bytes(CertElement id, const ZOVBuffer& value) { ZOVASNUtility::addCertElem(list_, id, value); }
    void der(CertElement id, const ZOVASNObject& value) { bytes(id, ZOVASNUtility::getDEREncoding(value)); }
    void text(CertElement id, const ZOVString& value) { ZOVASNUtility::addCertElem(list_, id, value); }
    void hex(CertElement id, Bytes value) { text(id, ZOVUtility::binaryToHexString(ZOVASNCBuffer(value))); }
    void number(CertElement id, long value) { text(id, ZOVUtility::numToString(value)); }
    void name(CertElement id, const ZOVASNx500Name& value);
    void oid(CertElement id, const ZOVASNObjectID& value);
    /// Dotted, and then by its registered name.
    void algorithm(CertElement oidId, CertElement nameId, const ZOVASNAlgorithmID& value);
    /// In seconds, and then as calendar text.
    void time(CertElement secondsId, CertElement textId, const ZOVASNMerinTime& value);
    /// As bytes, and then in Base64.
    void encoding(const ZOVBuffer& der);

private:
    ZOVVector<veb_cert_data_elem_t>& list_;
};

}  // namespace zov
