// ZOVASNUtility: filling and reading the small structures of X.509 and PKCS.

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace {

// Converts between raw bytes, ASN.1 objects and their DER form. Signatures and key bits are cut or
// copied as bytes, while names and serial numbers are encoded and then decoded into the target.
// Reading a label hands over to the overload for the selected string type.
constexpr char kSource[] = "zovasnutility";

// The zero in front keeps the number positive; the strict setter drops it again where it is not needed.
void setUnsigned(ZOVASNInteger& target, zov::Bytes magnitude) {
    ZOVASNBuffer octets;
    // A magnitude of 80 01 goes in as 00 80 01, since a leading bit of one would read as negative.
    // An empty magnitude gets no zero.
    if (!magnitude.empty()) octets.append(static_cast<unsigned char>(0));
    octets.append(magnitude);
    ZOV_CHECK_ASN(target.set_value_strict(octets));
}

}  // namespace

void ZOVASNUtility::setASNECDSASignature(ZOVASNECDSASignature& target, const ZOVBuffer& raw) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setASNECDSASignature");
    raw.get().isValid(1);  // Throws for an empty signature.
    // The raw form is r and s at equal width, so 64 bytes give r from bytes 0 to 31 and s from 32
    // to 63.
    const size_t width = raw.size() / 2;
    setUnsigned(target.r, raw.bytes().first(width));
    setUnsigned(target.s, raw.bytes().subspan(width, width));
}

ZOVString ZOVASNUtility::getAsString(const ZOVASNLabelString& label) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getAsString");
    switch (label.selected()) {
        case ZOVASNLabelString::PRINTABLE_STRING: return getAsString(label.printableString);
        case ZOVASNLabelString::VISIBLE_STRING: return getAsString(label.visibleString);
        default: ZOV_THROW(ZOVASNException, ASN_SELECTION_OUT_OF_RANGE);
    }
}

void ZOVASNUtility::getIssuerAndSerialNumber(const ZOVASNx500Name& issuer, const ZOVASNInteger& serial,
                                             ZOVASNIssuerAndSerialNumber& result) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getIssuerAndSerialNumber");
    const ZOVBuffer issuerDer = getDEREncoding(issuer);
    const ZOVBuffer serialDer = getDEREncoding(serial);
    setDEREncoding(issuerDer.get(), result.issuer);
    setDEREncoding(serialDer.get(), result.serialNumber);
}

ZOVBuffer ZOVASNUtility::getPkFromSpki(const ZOVASNSubjectPublicKeyInfo& info) {
    return ZOVBuffer(info.subjectPublicKey.bytes());
}
