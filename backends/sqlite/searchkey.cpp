// What records are found by. The forms are stored, so unlike ZOVASNx500Name::matching_hash they must never change.
#include "searchkey.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/pkcs7content.h>

#include <algorithm>

namespace zov::keydb {
namespace {

using enum Field;

ZOVBuffer derOf(const ZOVASNObject& object) { return ZOVASNUtility::getDEREncoding(object); }

struct CodePoints {
    unsigned int first;
    unsigned int last;
};

// The bulk of the world's scripts, without any character that RFC 4518 drops or takes for a space.
constexpr CodePoints kSignificant[] = {{0x21, 0x7E}, {0x400, 0x6DC}, {0x900, 0x167F}, {0x3001, 0xD7FF}};

// Folds case first, then drops whatever falls outside kSignificant. Names that differ only in
// dropped characters therefore share a form, and matches() has to tell them apart.
void appendFolded(unsigned int c, ZOVASNBuffer& out) {
    c = ZOVASNUniversalString::toUpper(c);
    const auto holds = [c](CodePoints range) { return c >= range.first && c <= range.last; };
    if (std::none_of(std::begin(kSignificant), std::end(kSignificant), holds)) return;
    // High byte first. Two bytes are enough because the last range ends at 0xD7FF: 0x416 becomes
    // 04 16.
    out.append(static_cast<unsigned char>(c >> 8));
    out.append(static_cast<unsigned char>(c));
}

// A value that is no readable string adds nothing: it matches only its own encoding.
void appendFolded(const ZOVASNAny& value, ZOVASNBuffer& out) {
    ZOVASNBuffer der, text;
    ZOVASNDirectoryString string;
    if (value.write(der) != 0) return;
    ZOVASNCBuffer in(der.bytes());
    if (string.read(in) != 0 || string.get_value_Univ(text) != 0) return;
    // Each character is four bytes, most significant first, so 00 00 04 16 gives 0x416. A
    // remainder shorter than four is ignored.
    for (Bytes rest = text.bytes(); rest.size() >= 4; rest = rest.subspan(4)) {
        unsigned int c = 0;
        for (const unsigned char byte : rest.first(4)) c = c << 8 | byte;
        appendFolded(c, out);
    }
}

// T.61 and Latin-1 agree on these.
bool isPrintable(unsigned char c) {
    constexpr std::string_view kOthers = "0123456789 '()+,-./:=?";
    const char lower = toLowerAscii(static_cast<char>(c));
    return (lower >= 'a' && lower <= 'z') || kOthers.find(lower) != std::string_view::npos;
}

bool dependsOnT61Switch(const ZOVASNAny& value) {
    if (value.get_tag() != kCodesetT61) return false;
    // Read without get_value, whose pointer counts as a change of the name. Only where get_value fails is there no
    // storage at all.
    const Bytes content = value.bytes();
    // An empty value that has storage passes all_of and so does not depend on the switch; one
    // without storage is treated as if it did.
    return !content.data() || !std::all_of(content.begin(), content.end(), isPrintable);
}

}  // namespace

// A name is kept as a pointer into the key, so the key must outlive the result. Everything else is
// copied out as encoded bytes.
SearchKey SearchKey::given(Field field, const ZOVASNObject& key) {
    using Check = ZOVDBUtility;
    switch (field) {
        case Label: return {field, ZOVDBUtility::asnToLabelBuffer(Check::downcastLabelString(key))};
        case Signature: return {field, derOf(Check::downcastBitString(key))};
        case UnsignedCertificate: return {field, derOf(Check::downcastTBSCertificate(key))};
        case PublicKey: return {field, derOf(Check::downcastSubjectPublicKeyInfo(key))};
        case UnsignedCrl: return {field, derOf(Check::downcastTBSCertList(key))};
        case Name: return {field, ZOVBuffer(), &Check::downcastX500name(key)};
        case IssuerAndSerialNumber: break;
    }
    const ZOVASNIssuerAndSerialNumber& id = Check::downcastIssuerAndSerialNumber(key);
    return {field, derOf(id.serialNumber), &id.issuer};
}

SearchKey SearchKey::of(Field field, const ZOVASNKeyRecord& record) {
    const ZOVASNx509Certificate& certificate = record.getCertificate();
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    switch (field) {
        case Signature: return given(field, certificate.signatureValue);
        case UnsignedCertificate: return given(field, tbs);
        // Built directly, but it must stay equal to what given() makes of an issuer and serial
        // number, or a caller's key would miss the record.
        case IssuerAndSerialNumber: return {field, derOf(tbs.serialNumber), &tbs.issuer};
        case Name: return given(field, tbs.subject);
        case PublicKey: return given(field, tbs.subjectPublicKeyInfo);
        default: return given(field, record.label);
    }
}

SearchKey SearchKey::of(Field field, const ZOVASNKeyPairRecord& record) {
    if (field == Label) return given(field, record.label);
    return given(field, record.getKeyPair().certificationRequest.certificationRequestInfo.subjectPKInfo);
}

SearchKey SearchKey::of(Field field, const ZOVASNCRLRecord& record) {
    switch (field) {
        case Signature: return given(field, record.crl.signatureValue);
        case UnsignedCrl: return given(field, record.crl.tbsCertList);
        case Name: return given(field, record.crl.tbsCertList.issuer);
        default: return given(field, record.label);
    }
}

bool SearchKey::matches(const SearchKey& other) const {
    // Whether there is a name depends on the field alone, so once the fields are equal, a name
    // here means that the other key has one too.
    return field_ == other.field_ && exact_.compare(other.exact_) == 0 &&
           (!name_ || ZOVASNx500Name::compare(*name_, *other.name_) == 0);
}

SearchKey::Form SearchKey::formToFile() const {
    if (!name_) return Form::Folded;
    for (const ZOVASNRDN& rdn : *name_) {
        for (const ZOVASNAVA& ava : rdn) {
            // One such value makes the whole name unusable for filing: its folded bytes would
            // change with the switch, and a later search would miss the record.
            if (dependsOnT61Switch(ava.value)) return Form::Nameless;
        }
    }
    return Form::Folded;
}

// Appends to what the buffer already holds. A Name with the single value "Ab" gives 05, then 00
// 00, then 00 41 00 42. Attribute types and RDN boundaries are left out, so names that differ only
// there share a form.
void SearchKey::write(Form form, ZOVASNBuffer& out) const {
    out.append(static_cast<unsigned char>(field_));
    out.append(exact_.bytes());
    if (!name_ || form == Form::Nameless) return;
    // Zero is in none of the significant ranges, so this pair cannot be mistaken for a character.
    // It keeps the values "A" and "B" distinct from a single "AB", and marks even a value that
    // adds nothing.
    constexpr unsigned char kStartOfValue[] = {0, 0};
    for (const ZOVASNRDN& rdn : *name_) {
        for (const ZOVASNAVA& ava : rdn) {
            out.append(Bytes(kStartOfValue));
            appendFolded(ava.value, out);
        }
    }
}

}  // namespace zov::keydb
