// Between the items of a store and the records of a key database.
#pragma once

#include <zov/store/zovstoreitems.h>

class ZOVASNBitString;
class ZOVASNCRLRecord;
class ZOVASNInteger;
class ZOVASNIssuerAndSerialNumber;
class ZOVASNKeyPairRecord;
class ZOVASNKeyRecord;
class ZOVASNLabelString;
class ZOVASNObject;
class ZOVASNTBSCertList;
class ZOVASNTBSCertificate;

/// A failed ASN.1 operation is thrown as ZOVASNException. A null factory means the process's default one, which is also
/// what encrypts and decrypts keys. Any thread may call any operation.
class ZOV_API ZOVDBUtility {
public:
    ZOVDBUtility() = delete;

    /// Fill the record and give it back, with the number 0 and no user fields; after a failure it is partly filled.
    /// A key is encrypted with PBES2 or with the older Triple-DES scheme, as `usePBES2` says. Either takes only 5
    /// iterations, so a record with a key must not be stored as it is.
    static ZOVASNKeyPairRecord& buildASNRecord(const ZOVKeyCertReqItem& item, ZOVASNKeyPairRecord& record,
                                               const ZOVBuffer& password, bool usePBES2);
    static ZOVASNKeyRecord& buildASNRecord(const ZOVKeyCertItem& item, ZOVASNKeyRecord& record,
                                           const ZOVBuffer& password, bool usePBES2);
    static ZOVASNKeyRecord& buildASNRecord(const ZOVCertItem& item, ZOVASNKeyRecord& record);
    static ZOVASNCRLRecord& buildASNRecord(const ZOVCrlItem& item, ZOVASNCRLRecord& record);

    /// A record with another kind of entry gives ASN_SELECTION_OUT_OF_RANGE. Only a ZOVKeyCertItem gets its default
    /// mark back.
    static ZOVKeyCertReqItem buildKeyCertReqItem(const ZOVASNKeyPairRecord& record, const ZOVBuffer& password);
    static ZOVKeyCertItem buildKeyCertItem(const ZOVASNKeyRecord& record, const ZOVBuffer& password);
    static ZOVCertItem buildCertItem(const ZOVASNKeyRecord& record);
    static ZOVCrlItem buildCrlItem(const ZOVASNCRLRecord& record);

    /// Sets the bytes, unchecked, as a VisibleString or else as a PrintableString, and gives `label` back.
    static ZOVASNLabelString& buildASNLabelString(const ZOVBuffer& text, ZOVASNLabelString& label, bool visible);
    static ZOVBuffer asnToLabelBuffer(const ZOVASNLabelString& label);
    static void recordIDToASN(unsigned int id, ZOVASNInteger& integer);
    /// The low 32 bits of the value.
    static unsigned int asnToRecordID(const ZOVASNInteger& integer);
    /// Sets 2 to 20 random digits. Nothing checks that no record has them already.
    static void setDefaultLabel(ZOVASNLabelString& label, const ZOVKRYAlgorithmFactory* factory);
    /// Of the object's DER.
    static ZOVBuffer getSHA1Digest(const ZOVASNObject& object, const ZOVKRYAlgorithmFactory* factory);

    /// An object that is not of exactly the class throws ZOVDBException with ZOV_ERR_INVALID_ARGUMENT.
    static const ZOVASNBitString& downcastBitString(const ZOVASNObject& object);
    static const ZOVASNUTF8String& downcastUTF8String(const ZOVASNObject& object);
    static const ZOVASNLabelString& downcastLabelString(const ZOVASNObject& object);
    static const ZOVASNInteger& downcastInteger(const ZOVASNObject& object);
    static const ZOVASNTBSCertList& downcastTBSCertList(const ZOVASNObject& object);
    static const ZOVASNSubjectPublicKeyInfo& downcastSubjectPublicKeyInfo(const ZOVASNObject& object);
    static const ZOVASNIssuerAndSerialNumber& downcastIssuerAndSerialNumber(const ZOVASNObject& object);
    static const ZOVASNTBSCertificate& downcastTBSCertificate(const ZOVASNObject& object);
    static const ZOVASNx500Name& downcastX500name(const ZOVASNObject& object);
};
