// An open database: its password, its transactions, and records as sealed bytes.
#pragma once

#include "keyring.h"
#include "medium.h"

#include <vector>

namespace zov::keydb {

/// Which of the manager's three tables a record belongs to. The numbers are stored.
enum class Kind : unsigned char { Key = 1, KeyPair = 2, Crl = 3 };

struct Row {
    std::int64_t id;
    /// Nothing if the record is damaged.
    std::optional<ZOVBuffer> content;
};

class Database {
public:
    static std::unique_ptr<Database> connect(const ZOVDBConnectInfo::OBJECT& info);
    /// The copy has a connection of its own, and no part in a transaction that is open.
    Database(const Database& other);
    ~Database();

    /// Transactions nest. The outermost waits for other writers, and fails unless this object may write.
    void begin();
    void commit();
    void rollback() noexcept;

    void changePassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword);

    Digest digest(Bytes searchKey) const { return keyring_.digest(searchKey); }

    // Rows come in the order of their numbers, which is that of insertion.
    std::int64_t lastId(Kind kind);
    std::optional<Row> firstBetween(Kind kind, std::int64_t after, std::int64_t last);
    std::vector<Row> all(Kind kind);
    std::vector<Row> filedUnder(Kind kind, const Digest& digest, const Digest& otherDigest);

    /// Only within a transaction.
    void insert(Kind kind, Bytes content, std::span<const Digest> digests);
    void erase(std::int64_t id, std::span<const Digest> digests);

private:
    struct Credentials {
        ZOVPasswordEncryptor password;
        ZOVBuffer checksum;  // Of the wrapping that the password is known to open.
    };

    Database(std::unique_ptr<Medium> medium, const Keyring& keyring, const ZOVDBConnectInfo::OBJECT& info,
             const WrappedKeys& wrapped);

    Connection& connection();
    void checkPassword();
    std::vector<Row> rowsOf(Kind kind, Statement statement, std::int64_t after = 0) const;

    std::unique_ptr<Medium> medium_;
    Keyring keyring_;
    bool readOnly_;
    std::shared_ptr<const Credentials> credentials_;
    std::shared_ptr<const Credentials> uncommitted_;
    Connection* changing_ = nullptr;
    unsigned int depth_ = 0;
};

/// Rolls back unless it has been committed.
class Transaction {
public:
    explicit Transaction(Database& database) : database_(&database) { database.begin(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (database_) database_->rollback();
    }

    void commit() {
        database_->commit();
        database_ = nullptr;
    }

private:
    Database* database_;
};

}  // namespace zov::keydb
