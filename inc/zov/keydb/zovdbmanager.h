// The interface that a key database's back end implements, and the way to obtain one.
#pragma once

#include <zov/keydb/zovdbconnectinfo.h>
#include <zov/keydb/zovdbexception.h>

class ZOVASNCRLRecord;
class ZOVASNCRLRecordContainer;
class ZOVASNKeyPairRecord;
class ZOVASNKeyPairRecordContainer;
class ZOVASNKeyRecord;
class ZOVASNKeyRecordContainer;
class ZOVASNObject;

/// A position among the records of one table.
class ZOV_API ZOVDBIterator {
public:
    virtual ~ZOVDBIterator();
    ZOV_ROOT_IDENTITY("ZOVDBIterator")
};

/// An open database with three tables: key records (certificates, with or without their key), key-pair records (pending
/// requests) and CRL records.
///
/// Every manager, iterator, record and container that an operation returns is new, and the caller deletes it. Failures
/// are thrown, with the ZOVDB_ERR_ codes. One manager serves one thread at a time.
class ZOV_API ZOVDBManager {
public:
    // Back ends are built separately, so the numbers are fixed. Beside each is the class of its search key.
    enum KeyRecordUniqueIndex : int {
        KEY_RECORD_LABEL = 1,                     ///< ZOVASNLabelString
        KEY_RECORD_SIGNATURE = 2,                 ///< ZOVASNBitString
        KEY_RECORD_UNSIGNED_CERTIFICATE = 3,      ///< ZOVASNTBSCertificate
        KEY_RECORD_ISSUER_AND_SERIAL_NUMBER = 4,  ///< ZOVASNIssuerAndSerialNumber
    };
    enum KeyRecordMultiIndex : int {
        KEY_RECORD_ALL = 0,                      ///< The key is ignored.
        KEY_RECORD_SUBJECT_NAME = 1,             ///< ZOVASNx500Name
        KEY_RECORD_SUBJECT_PUBLIC_KEY_INFO = 2,  ///< ZOVASNSubjectPublicKeyInfo
    };
    enum KeyPairRecordUniqueIndex : int {
        KEY_PAIR_RECORD_LABEL = 1,                    ///< ZOVASNLabelString
        KEY_PAIR_RECORD_SUBJECT_PUBLIC_KEY_INFO = 2,  ///< ZOVASNSubjectPublicKeyInfo
    };
    enum KeyPairRecordMultiIndex : int { KEY_PAIR_RECORD_ALL = 0 };
    enum CRLRecordUniqueIndex : int {
        CRL_RECORD_LABEL = 1,         ///< ZOVASNLabelString
        CRL_RECORD_SIGNATURE = 2,     ///< ZOVASNBitString
        CRL_RECORD_UNSIGNED_CRL = 3,  ///< ZOVASNTBSCertList
    };
    enum CRLRecordMultiIndex : int {
        CRL_RECORD_ALL = 0,          ///< The key is ignored.
        CRL_RECORD_ISSUER_NAME = 1,  ///< ZOVASNx500Name
    };

    /// The kind of database whose private keys are written with PBES2.
    static constexpr int DB_KIND_PBES2 = 6;

    /// Loads the back end and hands it the parameters, as a pointer to ZOVDBConnectInfo::OBJECT. Never null: without a
    /// back end or a manager it throws ZOVDBException with ZOVDB_ERR_INVALID_IMPL_LIBRARY.
    static ZOVDBManager* connectDB(const ZOVDBConnectInfo::OBJECT& info);

    virtual ~ZOVDBManager();

    /// A manager over the same database, which may outlive this one and serve another thread.
    virtual ZOVDBManager* duplicate() const = 0;

    virtual ZOVDBIterator* getKeyRecordIterator() const = 0;
    virtual ZOVDBIterator* getKeyPairRecordIterator() const = 0;
    virtual ZOVDBIterator* getCRLRecordIterator() const = 0;

    /// Null after the last record. A damaged one is skipped.
    virtual ZOVASNKeyRecord* getNextKeyRecord(ZOVDBIterator& iterator) const = 0;
    virtual ZOVASNKeyPairRecord* getNextKeyPairRecord(ZOVDBIterator& iterator) const = 0;
    virtual ZOVASNCRLRecord* getNextCRLRecord(ZOVDBIterator& iterator) const = 0;

    /// Null if no record matches.
    virtual ZOVASNKeyRecord* getKeyRecord(KeyRecordUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVASNKeyPairRecord* getKeyPairRecord(KeyPairRecordUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVASNCRLRecord* getCRLRecord(CRLRecordUniqueIndex index, const ZOVASNObject& key) const = 0;

    /// The container owns its records. Null counts as none.
    virtual ZOVASNKeyRecordContainer* getKeyRecords(KeyRecordMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVASNKeyPairRecordContainer* getKeyPairRecords(KeyPairRecordMultiIndex index,
                                                            const ZOVASNObject& key) const = 0;
    virtual ZOVASNCRLRecordContainer* getCRLRecords(CRLRecordMultiIndex index, const ZOVASNObject& key) const = 0;

    /// A record that is refused throws.
    virtual void insertKeyRecord(const ZOVASNKeyRecord& record) = 0;
    virtual void insertKeyPairRecord(const ZOVASNKeyPairRecord& record) = 0;
    virtual void insertCRLRecord(const ZOVASNCRLRecord& record) = 0;

    /// True if a record was removed.
    virtual bool deleteKeyRecord(KeyRecordUniqueIndex index, const ZOVASNObject& key) = 0;
    virtual bool deleteKeyPairRecord(KeyPairRecordUniqueIndex index, const ZOVASNObject& key) = 0;
    virtual bool deleteCRLRecord(CRLRecordUniqueIndex index, const ZOVASNObject& key) = 0;

    virtual bool isKeyTableEnabled() const = 0;
    virtual bool isCRLTableEnabled() const = 0;
    virtual int getDBKind() const = 0;
    /// Re-keys the database. The private keys inside the records are the caller's to encrypt anew; `reserved` is false.
    virtual void changePassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword,
                                bool reserved) = 0;
    virtual ZOVString getDBLabel() const = 0;

    /// The changes between begin and commit, a new password among them, take effect together or not at all. Outside
    /// such a transaction each change is one of its own. After a commit that throws, the caller rolls back.
    /// Transactions nest, but the password can change only in the outermost.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    ZOV_ROOT_IDENTITY("ZOVDBManager")
};
