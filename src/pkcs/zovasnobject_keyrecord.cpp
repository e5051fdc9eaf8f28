// The records of a key database.

#include "x509/x509support.h"

#include <zov/pkcs/keyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

#include <utility>

namespace {

constexpr char kSource[] = "zovasnobject";
constexpr unsigned int kFlagBits = 7;

void requireAlternative(const ZOVASNKeyRecordEntry& entry, ZOVASNKeyRecordEntry::Alternative alternative) {
    if (entry.selected() != alternative) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
}

}  // namespace

ZOVASNKeyPair::ZOVASNKeyPair(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, certificationRequest, encryptedPrivateKeyInfo);
}
ZOVASNKeyPair::~ZOVASNKeyPair() = default;

ZOVASNCertificateWithPrivateKey::ZOVASNCertificateWithPrivateKey(ZOVASNSecurityType security)
    : ZOVASNSequence(security) {
    register_members(*this, certificate, encryptedPrivateKeyInfo);
}
ZOVASNCertificateWithPrivateKey::~ZOVASNCertificateWithPrivateKey() = default;

ZOVASNKeyRecordEntry::ZOVASNKeyRecordEntry(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, keyPair, certificate, certificateWithPrivateKey);
}
ZOVASNKeyRecordEntry::~ZOVASNKeyRecordEntry() = default;

ZOVASNLabelString::ZOVASNLabelString(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, printableString, visibleString);
}
ZOVASNLabelString::~ZOVASNLabelString() = default;

ZOV_ASN_DEFINE_IDENTITY(ZOVASNLabelString)

ZOVASNKeyRecordFlags::ZOVASNKeyRecordFlags(ZOVASNSecurityType security) : ZOVASNNamedBits(security) {}
ZOVASNKeyRecordFlags::~ZOVASNKeyRecordFlags() = default;

int ZOVASNKeyRecordFlags::set_value(long mask) { return zov::setBitMask(*this, kFlagBits, mask); }
int ZOVASNKeyRecordFlags::get_value(long& mask) const { return zov::getBitMask(*this, kFlagBits, mask); }

ZOVASNUserField::ZOVASNUserField(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, id, value);
}
ZOVASNUserField::~ZOVASNUserField() = default;

zov::KeyRecordBody::KeyRecordBody(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, recordID, keyRecordEntry, label, recordFlags, optional(userFields));
}
zov::KeyRecordBody::~KeyRecordBody() = default;

ZOVASNKeyRecord::ZOVASNKeyRecord(ZOVASNSecurityType security) : KeyRecordBody(security) {}
ZOVASNKeyRecord::~ZOVASNKeyRecord() = default;

std::ostream& ZOVASNKeyRecord::dump(std::ostream& out) const {
    zov::printIntegerHex(out << "recordID:", recordID) << std::endl;
    keyRecordEntry.dump(out << "keyRecordEntry:") << std::endl;
    label.dump(out << "label:") << std::endl;
    recordFlags.dump(out << "recordFlags:") << std::endl;
    userFields.dump(out << "userFields:") << std::endl;
    return zov::printIntegerHex(out << "recordID:", recordID) << std::endl;
}

const ZOVASNx509Certificate& ZOVASNKeyRecord::getCertificate() const {
    if (keyRecordEntry.selected() == ZOVASNKeyRecordEntry::CERTIFICATE) return keyRecordEntry.certificate.value;
    requireAlternative(keyRecordEntry, ZOVASNKeyRecordEntry::CERTIFICATE_WITH_PRIVATE_KEY);
    return keyRecordEntry.certificateWithPrivateKey.value.certificate;
}

ZOVASNx509Certificate& ZOVASNKeyRecord::getCertificate() {
    return const_cast<ZOVASNx509Certificate&>(std::as_const(*this).getCertificate());
}

const ZOVASNEncryptedPrivateKeyInfo* ZOVASNKeyRecord::getEncryptedPrivateKeyInfo() const {
    if (keyRecordEntry.selected() == ZOVASNKeyRecordEntry::CERTIFICATE) return nullptr;
    requireAlternative(keyRecordEntry, ZOVASNKeyRecordEntry::CERTIFICATE_WITH_PRIVATE_KEY);
    return &keyRecordEntry.certificateWithPrivateKey.value.encryptedPrivateKeyInfo;
}

ZOVASNEncryptedPrivateKeyInfo* ZOVASNKeyRecord::getEncryptedPrivateKeyInfo() {
    return const_cast<ZOVASNEncryptedPrivateKeyInfo*>(std::as_const(*this).getEncryptedPrivateKeyInfo());
}

ZOVASNKeyPairRecord::ZOVASNKeyPairRecord(ZOVASNSecurityType security) : KeyRecordBody(security) {}
ZOVASNKeyPairRecord::~ZOVASNKeyPairRecord() = default;

const ZOVASNKeyPair& ZOVASNKeyPairRecord::getKeyPair() const {
    requireAlternative(keyRecordEntry, ZOVASNKeyRecordEntry::KEY_PAIR);
    return keyRecordEntry.keyPair.value;
}

ZOVASNKeyPair& ZOVASNKeyPairRecord::getKeyPair() {
    return const_cast<ZOVASNKeyPair&>(std::as_const(*this).getKeyPair());
}

ZOVASNCRLRecord::ZOVASNCRLRecord(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, recordID, crl, label, optional(userFields));
}
ZOVASNCRLRecord::~ZOVASNCRLRecord() = default;
