// Between items and records.
#include <zov/keydb/zovdbutility.h>

#include "store/keyitem.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Converts store items into ASN.1 key-database records and back. On the way out, startEntry fills
// the shared fields and selects the kind of entry, after which the caller adds the certificate or
// request and the private key under a password. On the way in, entryOf confirms the kind before
// anything is read, and the label and flags are turned back into item properties. The remaining
// helpers translate labels and record IDs, make up random labels, digest objects, and cast index
// objects to the class a caller expects.
constexpr char kSource[] = "zovdbutility";

using Entry = ZOVASNKeyRecordEntry;
using Flags = ZOVASNKeyRecordFlags;

// A template because two kinds of caller need it: startEntry for records with a key or certificate
// entry, and the CRL builder, whose record has no such entry.
template <class Record>
void writeCommonFields(const ZOVStoreItem& item, Record& record) {
    // The ID does not come from the item, so a freshly built record carries 0 until something else
    // assigns one.
    ZOV_CHECK_ASN(record.recordID.set_value(0));
    ZOVDBUtility::buildASNLabelString(ZOVBuffer(item.getLabelAsString()), record.label, true);
    // An emptied list would still be present.
    ZOVASNCBuffer nothing;
    ZOV_CHECK_ASN(record.userFields.read(nothing));
}

// Returns the entry with its alternative already selected, so a builder can write straight into
// that alternative's value. The reference points into the caller's record and lives as long as it
// does.
Entry& startEntry(const ZOVStoreItem& item, zov::KeyRecordBody& record, Entry::Alternative alternative) {
    writeCommonFields(item, record);
    // The flags are independent bits. An item that is both trusted and default gets both, and one
    // that is neither still gets an explicit mask of 0, which hasFlag can read.
    const long mask = (item.isTrusted() ? Flags::TRUSTED : 0) | (item.isDefault() ? Flags::DEFAULT : 0);
    ZOV_CHECK_ASN(record.recordFlags.set_value(mask));
    // entryOf tests this selection when the record is read, so it must name the member that the
    // builder goes on to fill.
    ZOV_CHECK_ASN(record.keyRecordEntry.select(alternative));
    return record.keyRecordEntry;
}

void encryptKey(const ZOVKRYKey& key, const ZOVBuffer& password, bool usePBES2,
                ZOVASNEncryptedPrivateKeyInfo& encrypted) {
    // The key's blob has to be the DER encoding of a PrivateKeyInfo, since it is decoded into one
    // here. The clear form stays in this local, created with ASN_SECURE, and only the encrypted
    // form goes into the record.
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    ZOVASNUtility::setDEREncoding(key.getKeyBlob().get(), info);
    // The choice needs no field of its own in the record: an EncryptedPrivateKeyInfo names its
    // algorithm, which is why the reading side asks for the password but not for the scheme.
    const auto scheme = usePBES2 ? ZOVASNOID::PKCS5_PBES2 : ZOVASNOID::PBEWithSHA1And3DESCBC_DEPRECATED;
    ZOVKRYUtility::getEncryptedPrivateKeyInfo(scheme, info, password.get(), encrypted, nullptr);
}

const Entry& entryOf(const zov::KeyRecordBody& record, Entry::Alternative alternative) {
    // Stops a record of one kind from being read as another. A record holding a bare certificate,
    // given to buildKeyCertItem, ends here with ASN_SELECTION_OUT_OF_RANGE before its unused key
    // member is looked at.
    if (record.keyRecordEntry.selected() != alternative) ZOV_THROW(ZOVASNException, ASN_SELECTION_OUT_OF_RANGE);
    return record.keyRecordEntry;
}

// As the constructors of items take it.
ZOVBuffer itemLabel(const ZOVASNLabelString& label) {
    ZOVASNUTF8String text;
    ZOV_CHECK_ASN(text.set_value_UTF8(ZOVDBUtility::asnToLabelBuffer(label).get()));
    // The result is a whole encoded UTF8String, not bare text: the label "abc" comes out as the
    // five bytes 0C 03 61 62 63.
    return ZOVASNUtility::getDEREncoding(text);
}

bool hasFlag(const zov::KeyRecordBody& record, long flag) {
    long mask = 0;
    ZOV_CHECK_ASN(record.recordFlags.get_value(mask));
    return (mask & flag) != 0;
}

// Reads the bytes as one unsigned number, most significant first. 00 01 00 02 runs through 0, 1,
// 256 and 65538, giving "65538". With a 32-bit unsigned int, four bytes are the most that fit
// before the leading ones are shifted out.
std::string decimalOf(zov::Bytes bigEndian) {
    unsigned int number = 0;
    for (const unsigned char byte : bigEndian) number = number << 8 | byte;
    return std::to_string(number);
}

}  // namespace

// Fills the record the caller supplies and returns that same object. Should a step throw, the
// record is left partly filled and is not fit to be stored.
ZOVASNKeyPairRecord& ZOVDBUtility::buildASNRecord(const ZOVKeyCertReqItem& item, ZOVASNKeyPairRecord& record,
                                                  const ZOVBuffer& password, bool usePBES2) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVASNKeyPair& pair = startEntry(item, record, Entry::KEY_PAIR).keyPair.value;
    item.getCertificationRequest(pair.certificationRequest);
    // A request item wraps its key in a private key item, hence the extra step to reach it. The
    // request itself is stored in clear.
    encryptKey(item.getPrivateKeyItem().getKey(), password, usePBES2, pair.encryptedPrivateKeyInfo);
    return record;
}

ZOVASNKeyRecord& ZOVDBUtility::buildASNRecord(const ZOVKeyCertItem& item, ZOVASNKeyRecord& record,
                                              const ZOVBuffer& password, bool usePBES2) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    auto& pair = startEntry(item, record, Entry::CERTIFICATE_WITH_PRIVATE_KEY).certificateWithPrivateKey.value;
    item.getCertificate(pair.certificate);
    encryptKey(item.getKey(), password, usePBES2, pair.encryptedPrivateKeyInfo);
    return record;
}

// Takes no password because a bare certificate has no private part to encrypt.
ZOVASNKeyRecord& ZOVDBUtility::buildASNRecord(const ZOVCertItem& item, ZOVASNKeyRecord& record) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // The argument is evaluated before getCertificate runs, so the shared fields are written and
    // the alternative is selected by the time the certificate is copied in.
    item.getCertificate(startEntry(item, record, Entry::CERTIFICATE).certificate.value);
    return record;
}

ZOVASNCRLRecord& ZOVDBUtility::buildASNRecord(const ZOVCrlItem& item, ZOVASNCRLRecord& record) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // A CRL record has no choice of entries, so startEntry is bypassed, and with it the writing of
    // the trusted and default flags.
    writeCommonFields(item, record);
    item.getCrl(record.crl);
    return record;
}

ZOVKeyCertReqItem ZOVDBUtility::buildKeyCertReqItem(const ZOVASNKeyPairRecord& record, const ZOVBuffer& password) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    const ZOVASNKeyPair& pair = entryOf(record, Entry::KEY_PAIR).keyPair.value;
    ZOVKeyCertReqItem item(zov::decryptKey(pair.encryptedPrivateKeyInfo, password, itemLabel(record.label)),
                           pair.certificationRequest);
    item.setTrusted(hasFlag(record, Flags::TRUSTED));
    return item;
}

ZOVKeyCertItem ZOVDBUtility::buildKeyCertItem(const ZOVASNKeyRecord& record, const ZOVBuffer& password) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    const auto& pair = entryOf(record, Entry::CERTIFICATE_WITH_PRIVATE_KEY).certificateWithPrivateKey.value;
    // Encoded once and used for both halves, so the key and its certificate carry the same label.
    const ZOVBuffer label = itemLabel(record.label);
    ZOVKeyCertItem item(zov::decryptKey(pair.encryptedPrivateKeyInfo, password, label),
                        ZOVCertItem(pair.certificate, label));
    item.setTrusted(hasFlag(record, Flags::TRUSTED));
    // The builder wrote both flags into one mask, and each is tested separately here, so either
    // may be set without the other.
    item.setDefault(hasFlag(record, Flags::DEFAULT));
    return item;
}

ZOVCertItem ZOVDBUtility::buildCertItem(const ZOVASNKeyRecord& record) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    const ZOVASNx509Certificate& certificate = entryOf(record, Entry::CERTIFICATE).certificate.value;
    ZOVCertItem item(certificate, itemLabel(record.label));
    item.setTrusted(hasFlag(record, Flags::TRUSTED));
    return item;
}

ZOVCrlItem ZOVDBUtility::buildCrlItem(const ZOVASNCRLRecord& record) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return {record.crl, itemLabel(record.label)};
}

ZOVASNLabelString& ZOVDBUtility::buildASNLabelString(const ZOVBuffer& text, ZOVASNLabelString& label, bool visible) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // Selection and value both follow the same flag, so the text lands in the alternative that
    // asnToLabelBuffer will look in.
    ZOV_CHECK_ASN(label.select(visible ? ZOVASNLabelString::VISIBLE_STRING : ZOVASNLabelString::PRINTABLE_STRING));
    ZOV_CHECK_ASN(visible ? label.visibleString.set_value_visible(text.get())
                          : label.printableString.set_value_printable(text.get()));
    return label;
}

ZOVBuffer ZOVDBUtility::asnToLabelBuffer(const ZOVASNLabelString& label) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // ZOVASNUtility::getAsString would stop at a zero byte, and so make two labels one.
    if (label.selected() < 0) ZOV_THROW(ZOVASNException, ASN_SELECTION_OUT_OF_RANGE);
    // Separates a label whose alternative was chosen but never given a value from one with no
    // alternative at all, which failed above with a different error.
    if (!label.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    // Any selection other than VISIBLE_STRING is read as printable, which matches the two forms
    // that buildASNLabelString writes.
    const bool visible = label.selected() == ZOVASNLabelString::VISIBLE_STRING;
    return ZOVBuffer(visible ? label.visibleString.bytes() : label.printableString.bytes());
}

void ZOVDBUtility::recordIDToASN(unsigned int id, ZOVASNInteger& integer) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // Braces forbid a narrowing conversion, so this compiles only where long can hold every
    // unsigned int. An ID of 4294967295 therefore stays positive in the encoding.
    ZOV_CHECK_ASN(integer.set_value(long{id}));
}

unsigned int ZOVDBUtility::asnToRecordID(const ZOVASNInteger& integer) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    long value = 0;
    ZOV_CHECK_ASN(integer.get_value(value));
    // Reverses recordIDToASN: what that wrote lies within the range of unsigned int, so the cast
    // returns it unchanged.
    return static_cast<unsigned int>(value);
}

void ZOVDBUtility::setDefaultLabel(ZOVASNLabelString& label, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    constexpr unsigned int kLength = 8;
    const ZOVBuffer random = ZOVKRYUtility::generateRandomData(kLength, nullptr, factory);
    const zov::Bytes bytes(random.getValue(kLength), kLength);
    // Each half of the eight random bytes becomes a decimal number without padding, and the two
    // are joined. 00 00 00 05 and 00 00 01 00 give "5" and "256", hence "5256". The result has
    // from 2 to 20 digits, all of them valid in a VisibleString.
    const std::string digits = decimalOf(bytes.first(kLength / 2)) + decimalOf(bytes.last(kLength / 2));
    buildASNLabelString(ZOVBuffer(zov::asBytes(digits)), label, true);
}

ZOVBuffer ZOVDBUtility::getSHA1Digest(const ZOVASNObject& object, const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // The digest covers the complete DER encoding, tag and length included, so it differs from a
    // digest of the object's contents alone.
    return ZOVKRYUtility::digestData_SHA1(ZOVASNUtility::getDEREncoding(object).get(), factory);
}

// Defines one member that checks the object's class at run time before the static_cast, which
// would be undefined behaviour on an object of another class. The reference returned is the
// caller's own object under a narrower type, so it must not outlive that object. The class name is
// pasted into the message, to show which index type was expected.
#define ZOV_DEFINE_DOWNCAST(name, Class)                                                                            \
    const Class& ZOVDBUtility::name(const ZOVASNObject& object) {                                                   \
        ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);                                                                    \
        if (!Class::isSameClass(object)) {                                                                          \
            ZOV_THROW(ZOVDBException, ZOV_ERR_INVALID_ARGUMENT, "asnObj type does not match index type - " #Class); \
        }                                                                                                           \
        return static_cast<const Class&>(object);                                                                   \
    }
ZOV_DEFINE_DOWNCAST(downcastBitString, ZOVASNBitString)
ZOV_DEFINE_DOWNCAST(downcastUTF8String, ZOVASNUTF8String)
ZOV_DEFINE_DOWNCAST(downcastLabelString, ZOVASNLabelString)
ZOV_DEFINE_DOWNCAST(downcastInteger, ZOVASNInteger)
ZOV_DEFINE_DOWNCAST(downcastTBSCertList, ZOVASNTBSCertList)
ZOV_DEFINE_DOWNCAST(downcastSubjectPublicKeyInfo, ZOVASNSubjectPublicKeyInfo)
ZOV_DEFINE_DOWNCAST(downcastIssuerAndSerialNumber, ZOVASNIssuerAndSerialNumber)
ZOV_DEFINE_DOWNCAST(downcastTBSCertificate, ZOVASNTBSCertificate)
ZOV_DEFINE_DOWNCAST(downcastX500name, ZOVASNx500Name)
