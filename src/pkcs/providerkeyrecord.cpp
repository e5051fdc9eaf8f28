// The records of keys that stay in a token or provider.

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// The DER of the name that a caller gave as DER, as a name in the slash syntax, or as the text of a common name.
ZOVBuffer toDERName(const ZOVBuffer& given) {
    ZOVASNx500Name name;
    if (ZOVASNCBuffer der = given.get(); name.read(der) == 0) return given;
    if (name.set_value_IA5(given.get()) != 0) {
        const ZOVBuffer commonName = ZOVBuffer(ZOVString("CN=")) += given;
        if (name.set_value_C(commonName.get(), '?') != 0) name.empty();
    }
    return ZOVASNUtility::getDEREncoding(name);
}

ZOVString nameText(const ZOVASNx500Name& name) { return ZOVASNUtility::getRFC2253String(name, false, ZOV_UTF8_STRING); }

// A CNG record without its identifier. The engine never backtracks, so the full schema takes the label for that.
class RecordWithoutIdentifier : public ZOVASNSequence {
public:
    RecordWithoutIdentifier() { register_members(*this, label, optional(keySize), optional(subject)); }

    ZOVASNOctetString label;
    ZOVASNInteger keySize;
    ZOVASNx500Name subject;
};

}  // namespace

namespace zov {

ProviderKeyRecord::~ProviderKeyRecord() = default;

void ProviderKeyRecord::check(int status, int line) const {
    if (status != 0) raise<ZOVASNException>(source_, line, status);
}

void ProviderKeyRecord::setBuffer(const ZOVBuffer& der) {
    ZOVASNCBuffer in = der.get();
    check(read(in));
}

ZOVBuffer ProviderKeyRecord::getBuffer() const {
    ZOVASNBuffer der;
    check(write(der));
    return ZOVBuffer(std::move(der));
}

void ProviderKeyRecord::setObjectId(const ZOVBuffer& id) { ZOVASNUtility::setASNOctetString(objectId, id); }

ZOVBuffer ProviderKeyRecord::getObjectId() const { return octetsOf(objectId); }

void ProviderKeyRecord::setKeySize(unsigned long bits) { check(keySize.set_value(static_cast<long>(bits))); }

long ProviderKeyRecord::keyBits() const {
    long bits = 0;
    check(keySize.get_value(bits));
    return bits;
}

void ProviderKeyRecord::setSubjectName(const ZOVBuffer& name) {
    ZOVASNUtility::setDEREncoding(toDERName(name).get(), subject);
    // Reading makes even the empty name present, which is no value where the subject is OPTIONAL.
    subject.check_valid(false);
}

ZOVBuffer ProviderKeyRecord::getSubjectName() const { return ZOVASNUtility::getDEREncoding(subject); }

void ProviderKeyRecord::setFields(const ZOVBuffer& id, unsigned long bits, const ZOVBuffer& name) {
    setObjectId(id);
    setKeySize(bits);
    if (!name.empty()) setSubjectName(name);
}

void ProviderKeyRecord::setText(ZOVASNOctetString& field, const char* text) const {
    check(field.set_value(asBytes(textOf(text))));
}

ZOVBuffer ProviderKeyRecord::octetsOf(const ZOVASNOctetString& field) const {
    check(field.is_present() ? 0 : ASN_VALUE_NOT_SET);
    return ZOVBuffer(field.bytes());
}

void ProviderKeyRecord::dumpFields(std::ostream& out) const {
    out << "\n  ObjectId  : ";
    getObjectId().dump(out);
    out << "\n  KeySize   : " << std::dec << keyBits();
    out << "\n  Subject   : " << (subject.is_present() ? nameText(subject) : ZOVString());
}

TokenKeyRecord::TokenKeyRecord(const char* source) : ProviderKeyRecord(source) {
    register_members(*this, objectId, tokenLabel, keySize, subject);
}

TokenKeyRecord::~TokenKeyRecord() = default;

std::ostream& TokenKeyRecord::dump(std::ostream& out) const {
    dumpFields(out << "\n  TokenLabel: " << getTokenLabel());
    return out.flush();
}

void TokenKeyRecord::setTokenLabel(const char* text) { setText(tokenLabel, text); }
void TokenKeyRecord::setTokenLabel(const ZOVString& text) { setTokenLabel(text.c_str()); }
ZOVString TokenKeyRecord::getTokenLabel() const { return ZOVString(octetsOf(tokenLabel).get()); }

}  // namespace zov

ZOVPKCS11ASNKeyRecord::ZOVPKCS11ASNKeyRecord() : TokenKeyRecord("src/zovpkcs11asnkeyrecord") {}

ZOVPKCS11ASNKeyRecord::ZOVPKCS11ASNKeyRecord(const ZOVBuffer& der) : ZOVPKCS11ASNKeyRecord() { setBuffer(der); }

ZOVPKCS11ASNKeyRecord::ZOVPKCS11ASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                                             const ZOVBuffer& subjectName)
    : ZOVPKCS11ASNKeyRecord() {
    setTokenLabel(labelText);
    setFields(id, bits, subjectName);
}

ZOVPKCS11ASNKeyRecord::~ZOVPKCS11ASNKeyRecord() = default;

unsigned long ZOVPKCS11ASNKeyRecord::getKeySize() const { return static_cast<unsigned long>(keyBits()); }

ZOVCAPIASNKeyRecord::ZOVCAPIASNKeyRecord() : TokenKeyRecord("src/zovcapiasnkeyrecord") {
    register_members(*this, issuer, serialNumber);
}

ZOVCAPIASNKeyRecord::ZOVCAPIASNKeyRecord(ZOVFastBuffer der) : ZOVCAPIASNKeyRecord() { setBuffer(der); }

ZOVCAPIASNKeyRecord::ZOVCAPIASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                                         const ZOVBuffer& subjectName, const ZOVBuffer& issuerName,
                                         const ZOVBuffer& serial)
    : ZOVCAPIASNKeyRecord() {
    setTokenLabel(labelText);
    setFields(id, bits, subjectName);
    if (!issuerName.empty()) setIssuerName(issuerName);
    setSerialNumber(serial.empty() ? ZOVFastBuffer(1, 1) : serial);
}

ZOVCAPIASNKeyRecord::~ZOVCAPIASNKeyRecord() = default;

std::ostream& ZOVCAPIASNKeyRecord::dump(std::ostream& out) const {
    return TokenKeyRecord::dump(out) << "\n  Issuer    : " << nameText(issuer) << std::flush;
}

long ZOVCAPIASNKeyRecord::getKeySize() const { return keyBits(); }

void ZOVCAPIASNKeyRecord::setIssuerName(const ZOVBuffer& name) {
    ZOVASNUtility::setDEREncoding(toDERName(name).get(), issuer);
}

ZOVBuffer ZOVCAPIASNKeyRecord::getIssuerName() const { return ZOVASNUtility::getDEREncoding(issuer); }

void ZOVCAPIASNKeyRecord::setSerialNumber(const ZOVBuffer& serial) {
    ZOVASNUtility::setASNInteger(serialNumber, serial);
}

ZOVBuffer ZOVCAPIASNKeyRecord::getSerialNumber() const {
    ZOVASNCBuffer octets;
    check(serialNumber.get_value(octets));
    return ZOVBuffer(octets);
}

ZOVMSCNGASNKeyRecord::ZOVMSCNGASNKeyRecord() : ProviderKeyRecord("src/zovmscngasnkeyrecord") {
    optional(subject).invalidate_value(ASN_INVALIDATE_ALL);
    register_members(*this, optional(objectId), label, optional(keySize), subject);
}

ZOVMSCNGASNKeyRecord::ZOVMSCNGASNKeyRecord(const ZOVBuffer& der) : ZOVMSCNGASNKeyRecord() { setBuffer(der); }

ZOVMSCNGASNKeyRecord::ZOVMSCNGASNKeyRecord(const ZOVString& labelText, const ZOVBuffer& id, unsigned long bits,
                                           const ZOVBuffer& subjectName)
    : ZOVMSCNGASNKeyRecord() {
    setLabel(labelText);
    setFields(id, bits, subjectName);
}

ZOVMSCNGASNKeyRecord::~ZOVMSCNGASNKeyRecord() = default;

std::ostream& ZOVMSCNGASNKeyRecord::dump(std::ostream& out) const {
    dumpFields(out << "\n  Label: " << getLabel());
    return out.flush();
}

void ZOVMSCNGASNKeyRecord::setBuffer(const ZOVBuffer& der) {
    RecordWithoutIdentifier shorter;
    if (ZOVASNCBuffer in = der.get(); shorter.read(in) != 0) return ProviderKeyRecord::setBuffer(der);
    objectId.empty();
    ZOVASNUtility::asncpy(label, shorter.label);
    ZOVASNUtility::asncpy(keySize, shorter.keySize);
    ZOVASNUtility::asncpy(subject, shorter.subject);
}

long ZOVMSCNGASNKeyRecord::getKeySize() const { return keyBits(); }

void ZOVMSCNGASNKeyRecord::setLabel(const char* text) { setText(label, text); }
void ZOVMSCNGASNKeyRecord::setLabel(const ZOVString& text) { setLabel(text.c_str()); }
ZOVString ZOVMSCNGASNKeyRecord::getLabel() const { return ZOVString(octetsOf(label).get()); }
