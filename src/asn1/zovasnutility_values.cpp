// ZOVASNUtility: between buffers or strings and single ASN.1 values.

#include "internal/asn1/readonly.h"

#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asnstrng.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Sets typed ASN.1 values from buffers or text, and reads them back as strings. An error status
// from a setter or getter becomes an exception, except in friendlyName, which returns the status
// for its caller to test. Both getAsString overloads share one helper and differ in the getter
// they pass to it.
constexpr char kSource[] = "zovasnutility";

ZOVString upToNul(const ZOVASNCharString& value, int (ZOVASNCharString::*get)(ZOVASNBuffer&) const) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getAsString");
    ZOVASNBuffer buffer;
    ZOV_CHECK_ASN((value.*get)(buffer));
    const std::string_view text = zov::asText(buffer.bytes());
    // Text holding "ab", a NUL and "cd" comes back as "ab". Without a NUL, find gives npos and
    // substr keeps the whole text.
    return ZOVString(text.substr(0, text.find('\0')));
}

}  // namespace

void ZOVASNUtility::setASNInteger(ZOVASNInteger& target, const ZOVBuffer& octets) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setASNInteger");
    ZOV_CHECK_ASN(target.set_value(octets.get()));
}

void ZOVASNUtility::setASNOctetString(ZOVASNOctetString& target, const ZOVBuffer& octets) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setASNOctetString");
    ZOV_CHECK_ASN(target.set_value(octets.bytes()));
}

void ZOVASNUtility::setASNBitString(ZOVASNBitString& target, const ZOVBuffer& octets) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setASNBitString");
    ZOV_CHECK_ASN(target.set_value(octets.get()));
}

void ZOVASNUtility::convertBitString2OctetString(const ZOVASNBitString& source, ZOVASNOctetString& target) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "convertBitString2OctetString");
    ZOVASNCBuffer octets;
    ZOV_CHECK_ASN(source.get_value(octets));
    ZOV_CHECK_ASN(target.set_value(octets.bytes()));
}

void ZOVASNUtility::convertOctetString2BitString(const ZOVASNOctetString& source, ZOVASNBitString& target) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "convertOctetString2BitString");
    zov::Bytes octets;
    // The source is only read here. Its get_value() hands out a pointer for writing, and would
    // first copy octets that the string has on loan.
    ZOV_CHECK_ASN(zov::octetsOf(source, octets));
    ZOV_CHECK_ASN(target.set_value(ZOVASNCBuffer(octets)));
}

void ZOVASNUtility::setUTF8String(ZOVASNUTF8String& target, const ZOVBuffer& utf8) {
    ZOV_CHECK_ASN(target.set_value_UTF8(utf8.get()));
}

void ZOVASNUtility::setUTF8String(ZOVASNUTF8String& target, const char* text) {
    // The setters are tried in turn and the first to return 0 ends the search. The statuses of
    // these two are dropped, so an exception reports only the failure of the last attempt below.
    if (target.set_value_C(text) == 0 || target.set_value_UTF8_checked(text) == 0) return;
    ZOV_CHECK_ASN(target.set_value_IA5(text, true));
}

int ZOVASNUtility::friendlyName(ZOVASNBMPString& target, const ZOVString& text) {
    return target.set_value_IA5(ZOVASNCBuffer(zov::asBytes(text.view())), true);
}

ZOVString ZOVASNUtility::getAsString(const ZOVASNPrintableString& text) {
    return upToNul(text, &ZOVASNCharString::get_value_printable);
}

ZOVString ZOVASNUtility::getAsString(const ZOVASNVisibleString& text) {
    // The getter must suit the parameter's type, since upToNul sees just the base class and cannot
    // notice a wrong pairing.
    return upToNul(text, &ZOVASNCharString::get_value_visible);
}
