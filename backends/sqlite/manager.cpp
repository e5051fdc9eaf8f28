// The entry of libzov8mosk_64.so, and the manager that it gives: the three tables of records over one Database.
#include "database.h"
#include "searchkey.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace zov::keydb {
namespace {

// Calls on the manager become operations on sealed rows, through one Table template that is
// instantiated for each type of record and takes its kind and its indexes from Layout. A search
// turns the caller's key into digests, fetches the rows filed under them, decodes these and then
// compares the real fields. Insert and erase do their searching and writing inside one
// Transaction. The three tables of a Manager share its one Database, and what they return belongs
// to the caller.
struct UniqueIndex {
    Field field;
    int clash;
};

// Both lists are in the order of their index numbers, from 1.
template <class Record>
struct Layout;

// Index number 3 of the unique list is therefore UnsignedCertificate, and number 2 of the other is
// PublicKey. Digests are filed when a record is inserted, so a field added to either list later
// would not find the records already stored.
template <>
struct Layout<ZOVASNKeyRecord> {
    using Container = ZOVASNKeyRecordContainer;
    static constexpr Kind kKind = Kind::Key;
    static constexpr std::array kUnique{
        UniqueIndex{Field::Label, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL},
        UniqueIndex{Field::Signature, ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE},
        UniqueIndex{Field::UnsignedCertificate, ZOVDB_ERR_DUP_UNIQUE_KEY_UNSIGNED_CERTIFICATE},
        UniqueIndex{Field::IssuerAndSerialNumber, ZOVDB_ERR_DUP_UNIQUE_KEY_ISSUER_AND_SERIAL_NUMBER}};
    static constexpr std::array kMultiple{Field::Name, Field::PublicKey};
};

// A public key is unique here, while several key records may share one. With no multiple index,
// select accepts only number 0 for this type. The empty array needs its type spelled out, since
// nothing is there to deduce it from.
template <>
struct Layout<ZOVASNKeyPairRecord> {
    using Container = ZOVASNKeyPairRecordContainer;
    static constexpr Kind kKind = Kind::KeyPair;
    static constexpr std::array kUnique{
        UniqueIndex{Field::Label, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL},
        UniqueIndex{Field::PublicKey, ZOVDB_ERR_DUP_UNIQUE_KEY_SUBJECT_PUBLIC_KEY_INFO}};
    static constexpr std::array<Field, 0> kMultiple{};
};

template <>
struct Layout<ZOVASNCRLRecord> {
    using Container = ZOVASNCRLRecordContainer;
    static constexpr Kind kKind = Kind::Crl;
    static constexpr std::array kUnique{UniqueIndex{Field::Label, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL},
                                        UniqueIndex{Field::Signature, ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE},
                                        UniqueIndex{Field::UnsignedCrl, ZOVDB_ERR_DUP_UNIQUE_KEY_UNSIGNED_CRL}};
    static constexpr std::array kMultiple{Field::Name};
};

template <class Index, size_t N>
Index indexAt(const std::array<Index, N>& indexes, int number) {
    // Testing for less than 1 first keeps a negative number from becoming a huge size_t. For an
    // empty list N is 0, so every number is refused.
    if (number < 1 || static_cast<size_t>(number) > N) {
        ZOV_THROW(ZOVDBException, ZOV_ERR_INVALID_ARGUMENT, "Unknown index", number);
    }
    return indexes.at(static_cast<size_t>(number) - 1);
}

// The record with the CRL in it as it was signed, where encoding it anew would drop an explicit DEFAULT. The CRL is
// read back from there, so the record keeps its form.
ZOVBuffer withCrlAsSigned(const ZOVASNCRLRecord& record, const ZOVBuffer& asSigned) {
    ZOVASNBuffer fields;
    int status = 0;
    for (const ZOVASNObject* const field : record.children()) {
        // The CRL is recognised by its address among the children, so the fields keep their order
        // and only this one is replaced by the signed bytes.
        status = field == &record.crl ? fields.append(asSigned.bytes()) : field->write(fields);
        if (status != 0) break;
    }
    ZOVASNAny element;
    // The joined fields get the record's own class and tag around them, and the constructed form
    // because they are encoded elements themselves. The result then reads back as an ordinary
    // record.
    element.set_class(record.get_class());
    element.set_tag(record.get_tag());
    element.set_generate_constructed(true);
    if (status == 0) status = element.set_value(fields);
    if (status != 0) ZOV_THROW(ZOVASNException, status, "Unable to encode a CRL record");
    return ZOVASNUtility::getDEREncoding(element);
}

// A certificate that was not signed in DER would not survive being encoded with its record, so it follows once more.
template <class Record>
ZOVBuffer encode(const Record& record) {
    ZOVBuffer content = ZOVASNUtility::getDEREncoding(record);
    if constexpr (std::is_same_v<Record, ZOVASNCRLRecord>) {
        const ZOVBuffer asSigned = ZOVCrlItem(record.crl, ZOVBuffer()).getCrlDER();
        // Nearly all the work is skipped when the CRL encodes to the very bytes that were signed;
        // the record is rebuilt only when they differ.
        if (asSigned.compare(ZOVASNUtility::getDEREncoding(record.crl)) != 0) {
            content = withCrlAsSigned(record, asSigned);
        }
    }
    // This comes after the CRL branch, which may have replaced the whole buffer.
    content.setSensitiveData();
    if constexpr (std::is_same_v<Record, ZOVASNKeyRecord>) {
        const ZOVBuffer asSigned = ZOVCertItem(record.getCertificate(), ZOVBuffer()).getCertificateDER();
        if (asSigned.compare(ZOVASNUtility::getDEREncoding(record.getCertificate())) != 0) content += asSigned;
    }
    return content;
}

template <class Record>
int decode(const ZOVBuffer& content, Record& record) {
    // This only views the content, which has to stay alive while the record is read.
    ZOVASNCBuffer in(content.bytes());
    ZOV_RETURN_IF_ERROR(record.read(in));
    if constexpr (std::is_same_v<Record, ZOVASNKeyRecord>) {
        // Bytes left over after the record are the certificate as it was signed, which encode
        // appended. Reading it replaces the one that was re-encoded inside the record.
        if (in.data_len > 0) return record.getCertificate().read(in);
    }
    return 0;
}

// A walk stops at what was the last record when it began. Otherwise one that updates each record would never end.
class Cursor final : public ZOVDBIterator {
public:
    Cursor(const void* walked, std::int64_t lastId) : table(walked), last(lastId) {}

    // The address of the Table that made the cursor. It ties a walk to one kind of record and one
    // manager, so an iterator does not work with a duplicate of its manager either.
    const void* const table;
    const std::int64_t last;
    // The id of the last row visited, whether it was given out or skipped.
    std::int64_t position = 0;
};

// What it gives is new, as the manager's interface has it.
template <class Record>
class Table {
    using Container = typename Layout<Record>::Container;
    static constexpr Kind kKind = Layout<Record>::kKind;
    static constexpr const auto& kUnique = Layout<Record>::kUnique;
    static constexpr const auto& kMultiple = Layout<Record>::kMultiple;

public:
    explicit Table(Database& database) : database_(database) {}

    ZOVDBIterator* iterator() const { return new Cursor(this, database_.lastId(kKind)); }

    Record* next(ZOVDBIterator& iterator) const {
        auto* const cursor = dynamic_cast<Cursor*>(&iterator);
        if (!cursor || cursor->table != this) {
            ZOV_THROW(ZOVDBException, ZOV_ERR_INVALID_ARGUMENT, "The iterator is not compatible with the function");
        }
        // With rows 3, 5 and 9, of which 5 is damaged, the calls give 3, then 9, then null. A row
        // 12 inserted after the walk began lies beyond last and is not visited.
        while (const auto row = database_.firstBetween(kKind, cursor->position, cursor->last)) {
            // The position moves on before the row is decoded; otherwise a damaged row would be
            // fetched again forever.
            cursor->position = row->id;
            if (auto record = tryRead(*row)) return record.release();
            ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Skipping the damaged record " << row->id);
        }
        return nullptr;
    }

    Record* get(int index, const ZOVASNObject& key) const {
        std::vector<Match> found = find(SearchKey::given(indexAt(kUnique, index).field, key));
        // insert refuses a second record with the same unique key, so the first match is the one.
        // Null means that there is none.
        return found.empty() ? nullptr : found[0].record.release();
    }

    // Number 0 ignores the key and gives every record of the kind. Unlike next, this throws at a
    // damaged row instead of skipping it, and the unique_ptr then frees what was collected so far.
    Container* select(int index, const ZOVASNObject& key) const {
        auto records = std::make_unique<Container>(ZOV_OWNER);
        if (index == 0) {
            for (const Row& row : database_.all(kKind)) records->push_back(read(row));
        } else {
            for (Match& match : find(SearchKey::given(indexAt(kMultiple, index), key))) {
                records->push_back(std::move(match.record));
            }
        }
        return records.release();
    }

    void insert(const Record& given) {
        // Working from what will be read back refuses a record now that could not be read later.
        const ZOVBuffer content = encode(given);
        Record record;
        ZOV_CHECK_ASN(decode(content, record));

        // The transaction starts before the search for duplicates, so that no other writer can add
        // a clashing record between the check and the insert.
        Transaction transaction(database_);
        for (const UniqueIndex& index : kUnique) {
            // The key comes from the decoded record, as it will in later searches, and not from
            // the one that was given.
            if (!find(SearchKey::of(index.field, record)).empty()) {
                ZOV_THROW(ZOVDBException, index.clash, "Another record has the same unique key");
            }
        }
        database_.insert(kKind, content.bytes(), digestsOf(record));
        transaction.commit();
    }

    bool erase(int index, const ZOVASNObject& key) {
        // A bad index number or key throws here, before any lock is taken.
        const SearchKey searchKey = SearchKey::given(indexAt(kUnique, index).field, key);
        Transaction transaction(database_);
        const std::vector<Match> found = find(searchKey);
        // Nothing has been changed yet, so there is nothing to commit.
        if (found.empty()) return false;
        // The digests are computed anew from the decoded record and have to equal those filed by
        // insert. digestsOf must therefore give the same result for the same stored content.
        database_.erase(found[0].id, digestsOf(*found[0].record));
        transaction.commit();
        return true;
    }

private:
    struct Match {
        std::int64_t id;
        std::unique_ptr<Record> record;
    };

    static std::unique_ptr<Record> tryRead(const Row& row) {
        auto record = std::make_unique<Record>();
        // Content that is absent and content that does not decode both give null. The caller
        // decides what that means: next skips the row, read throws.
        if (!row.content || decode(*row.content, *record) != 0) return nullptr;
        // The id comes from the row, since it is not yet known when insert encodes the record. It
        // is set after decoding, which could overwrite it.
        ZOVDBUtility::recordIDToASN(static_cast<unsigned int>(row.id), record->recordID);
        return record;
    }

    static std::unique_ptr<Record> read(const Row& row) {
        auto record = tryRead(row);
        if (!record) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "A record is damaged");
        return record;
    }

    // The digests only narrow the search: they are not sealed, and names that differ may share one.
    std::vector<Match> find(const SearchKey& key) const {
        const Digest folded = digestOf(key, SearchKey::Form::Folded);
        // A record is filed under one form only, chosen by formToFile, so a key with a name has to
        // look under both. Without a name the two digests are the same.
        const Digest other = key.hasName() ? digestOf(key, SearchKey::Form::Nameless) : folded;
        std::vector<Match> found;
        for (const Row& row : database_.filedUnder(kKind, folded, other)) {
            auto record = read(row);
            // This comparison decides. A row that merely shares the digest is dropped here.
            if (key.matches(SearchKey::of(key.field(), *record))) found.push_back({row.id, std::move(record)});
        }
        return found;
    }

    Digest digestOf(const SearchKey& key, SearchKey::Form form) const {
        ZOVASNBuffer input;
        // The kind goes in first, so the same label on a key and on a CRL gives different digests.
        input.append(static_cast<unsigned char>(kKind));
        key.write(form, input);
        return database_.digest(input.bytes());
    }

    // There is one digest for each index: six for a key record, two for a key pair and four for a
    // CRL. They are computed from the form to file, whereas find tries the forms it may meet.
    std::vector<Digest> digestsOf(const Record& record) const {
        std::vector<Digest> digests;
        const auto add = [&](Field field) {
            const SearchKey key = SearchKey::of(field, record);
            digests.push_back(digestOf(key, key.formToFile()));
        };
        for (const UniqueIndex& index : kUnique) add(index.field);
        for (const Field field : kMultiple) add(field);
        return digests;
    }

    Database& database_;
};

class Manager final : public ZOVDBManager {
    using Key = const ZOVASNObject&;

public:
    Manager(std::unique_ptr<Database> database, const ZOVString& label)
        : database_(std::move(database)), label_(label) {}

    // The new Manager's tables refer to the copied Database, not to this one.
    ZOVDBManager* duplicate() const override { return new Manager(std::make_unique<Database>(*database_), label_); }

    ZOVDBIterator* getKeyRecordIterator() const override { return keys_.iterator(); }
    ZOVDBIterator* getKeyPairRecordIterator() const override { return keyPairs_.iterator(); }
    ZOVDBIterator* getCRLRecordIterator() const override { return crls_.iterator(); }

    ZOVASNKeyRecord* getNextKeyRecord(ZOVDBIterator& at) const override { return keys_.next(at); }
    ZOVASNKeyPairRecord* getNextKeyPairRecord(ZOVDBIterator& at) const override { return keyPairs_.next(at); }
    ZOVASNCRLRecord* getNextCRLRecord(ZOVDBIterator& at) const override { return crls_.next(at); }

    // The index goes through as a plain number, so the interface's enumerators have to agree with
    // the order of the lists in Layout.
    ZOVASNKeyRecord* getKeyRecord(KeyRecordUniqueIndex index, Key key) const override { return keys_.get(index, key); }
    ZOVASNKeyPairRecord* getKeyPairRecord(KeyPairRecordUniqueIndex index, Key key) const override {
        return keyPairs_.get(index, key);
    }
    ZOVASNCRLRecord* getCRLRecord(CRLRecordUniqueIndex index, Key key) const override { return crls_.get(index, key); }

    ZOVASNKeyRecordContainer* getKeyRecords(KeyRecordMultiIndex index, Key key) const override {
        return keys_.select(index, key);
    }
    ZOVASNKeyPairRecordContainer* getKeyPairRecords(KeyPairRecordMultiIndex index, Key key) const override {
        return keyPairs_.select(index, key);
    }
    ZOVASNCRLRecordContainer* getCRLRecords(CRLRecordMultiIndex index, Key key) const override {
        return crls_.select(index, key);
    }

    void insertKeyRecord(const ZOVASNKeyRecord& record) override { keys_.insert(record); }
    void insertKeyPairRecord(const ZOVASNKeyPairRecord& record) override { keyPairs_.insert(record); }
    void insertCRLRecord(const ZOVASNCRLRecord& record) override { crls_.insert(record); }

    bool deleteKeyRecord(KeyRecordUniqueIndex index, Key key) override { return keys_.erase(index, key); }
    bool deleteKeyPairRecord(KeyPairRecordUniqueIndex index, Key key) override { return keyPairs_.erase(index, key); }
    bool deleteCRLRecord(CRLRecordUniqueIndex index, Key key) override { return crls_.erase(index, key); }

    bool isKeyTableEnabled() const override { return true; }
    bool isCRLTableEnabled() const override { return true; }
    int getDBKind() const override { return DB_KIND_PBES2; }
    // The unnamed last argument has no effect.
    void changePassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword,
                        bool) override {
        database_->changePassword(oldPassword, newPassword);
    }
    ZOVString getDBLabel() const override { return label_; }

    void begin() override { database_->begin(); }
    void commit() override { database_->commit(); }
    void rollback() noexcept override { database_->rollback(); }

private:
    // This has to stay above the tables: their initialisers dereference it, and since members are
    // destroyed in reverse, it also outlives them.
    std::unique_ptr<Database> database_;
    ZOVString label_;
    Table<ZOVASNKeyRecord> keys_{*database_};
    Table<ZOVASNKeyPairRecord> keyPairs_{*database_};
    Table<ZOVASNCRLRecord> crls_{*database_};
};

void* connect(void* parameters) {
    if (!parameters) return nullptr;
    // The pointer must have been an OBJECT pointer when it became void*, because this cast cannot
    // adjust an address to a base class.
    const auto& info = *static_cast<const ZOVDBConnectInfo::OBJECT*>(parameters);
    // The variable has the interface's type so that the void* holds the address of that base,
    // which is what a caller casts it back to.
    ZOVDBManager* const manager = new Manager(Database::connect(info), info.getLogicalDBName());
    return manager;
}

// Constructing this static object while the library loads is what makes connect known under the
// name.
const ZOVLibraryManager::Registration registration("zov8mosk", connect);

}  // namespace
}  // namespace zov::keydb
