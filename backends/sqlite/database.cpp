// An open database.
#include "database.h"

#include "schema.h"

#include <utility>

namespace zov::keydb {
namespace {

Statement headerRow(Statement statement) {
    if (!statement.step()) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The database has lost its header");
    return statement;
}

WrappedKeys readKeys(Connection& connection) {
    const Statement row = headerRow(connection.query("SELECT iterations, salt, keys, checksum FROM header"));
    return {row.integer(0), ZOVBuffer(row.blob(1)), ZOVBuffer(row.blob(2)), ZOVBuffer(row.blob(3))};
}

void writeKeys(Connection& connection, const char* sql, const WrappedKeys& wrapped) {
    connection.change(sql, wrapped.iterations, wrapped.salt.bytes(), wrapped.keys.bytes(), wrapped.checksum.bytes());
}

unsigned char numberOf(Kind kind) { return static_cast<unsigned char>(kind); }

}  // namespace

std::unique_ptr<Database> Database::connect(const ZOVDBConnectInfo::OBJECT& info) {
    const ZOVKRYAlgorithmFactory& factory = *info.getKRYAlgorithmFactory();
    if (info.createsDatabase()) {
        // The slow part comes first, so that the file is empty for as short a time as may be.
        const Keyring keyring(factory);
        const WrappedKeys wrapped = keyring.wrap(info.getLogicalDBPassword());
        auto medium = Medium::create(info, [&](Connection& connection) {
            connection.change("BEGIN IMMEDIATE");
            createSchema(connection);
            writeKeys(connection, "INSERT INTO header VALUES (?, ?, ?, ?, 0)", wrapped);
            connection.commit();
        });
        return std::unique_ptr<Database>(new Database(std::move(medium), keyring, info, wrapped));
    }

    auto medium = Medium::open(info);
    Connection& connection = medium->connection();
    checkSchema(connection);
    // Writing would spread the damage, but a reader may still save what is whole.
    if (!info.isReadOnly()) checkIntegrity(connection);
    const WrappedKeys wrapped = readKeys(connection);
    const Keyring keyring(factory, wrapped, info.getLogicalDBPassword());
    return std::unique_ptr<Database>(new Database(std::move(medium), keyring, info, wrapped));
}

Database::Database(std::unique_ptr<Medium> medium, const Keyring& keyring, const ZOVDBConnectInfo::OBJECT& info,
                   const WrappedKeys& wrapped)
    : medium_(std::move(medium)),
      keyring_(keyring),
      readOnly_(info.isReadOnly()),
      credentials_(new Credentials{info.getLogicalDBPassword(), wrapped.checksum}) {}

Database::Database(const Database& other)
    : medium_(other.medium_->duplicate()),
      keyring_(other.keyring_),
      readOnly_(other.readOnly_),
      credentials_(other.credentials_) {}

Database::~Database() {
    while (depth_ > 0) rollback();
}

// Once SQLite has given a transaction up, the statements that follow would each be committed alone.
Connection& Database::connection() {
    if (depth_ == 0) return medium_->connection();
    if (!changing_->inTransaction()) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_WRITE_FAILED, "A failure has ended the transaction");
    }
    return *changing_;
}

void Database::begin() {
    if (readOnly_) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_WRITE_FAILED, "The database is open for reading only");
    if (depth_ > 0) {
        connection().change("SAVEPOINT nested");
        ++depth_;
        return;
    }
    medium_->beginChange();
    changing_ = &medium_->connection();
    depth_ = 1;
    try {
        changing_->change("BEGIN IMMEDIATE");
        checkVersion(*changing_);
        checkPassword();
    } catch (...) {
        rollback();
        throw;
    }
}

// A store that missed a change of password would add keys that nobody can read. A new wrapping alone does not show
// that it has: the password may have been set to the same again.
void Database::checkPassword() {
    const WrappedKeys wrapped = readKeys(connection());
    if (wrapped.checksum.compare(credentials_->checksum) == 0) return;
    keyring_.checkWrapping(wrapped, credentials_->password);
    credentials_.reset(new Credentials{credentials_->password, wrapped.checksum});
}

void Database::commit() {
    if (depth_ == 0) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_WRITE_FAILED, "No transaction is open");
    if (depth_ > 1) {
        connection().change("RELEASE nested");
    } else {
        connection().commit();
        medium_->publish();
        medium_->endChange();
        if (uncommitted_) credentials_ = std::exchange(uncommitted_, nullptr);
    }
    --depth_;
}

void Database::rollback() noexcept {
    if (depth_ == 0) return;
    // If the inner part cannot be undone alone, the whole is.
    if (--depth_ > 0 && changing_->tryChange("ROLLBACK TO nested; RELEASE nested")) return;
    // Should this fail too, the journal stays, and whoever reads next finishes the work.
    changing_->tryChange("ROLLBACK");
    if (depth_ > 0) return;
    uncommitted_.reset();
    medium_->endChange();
}

void Database::changePassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) {
    // A store takes the new password for good when its own transaction ends. An outer one could still undo the change.
    if (depth_ > 1) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_WRITE_FAILED, "The password cannot change in a nested transaction");
    }
    const bool alone = depth_ == 0;
    Transaction transaction(*this);
    const Credentials& current = uncommitted_ ? *uncommitted_ : *credentials_;
    if (!sameSecret(oldPassword.getPassword(), current.password.getPassword())) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_PASSWORD, "The old password is not the database's");
    }
    const WrappedKeys wrapped = keyring_.wrap(newPassword);
    std::shared_ptr<const Credentials> changed(new Credentials{newPassword, wrapped.checksum});
    writeKeys(connection(), "UPDATE header SET iterations = ?, salt = ?, keys = ?, checksum = ?", wrapped);
    transaction.commit();
    (alone ? credentials_ : uncommitted_) = std::move(changed);
}

std::vector<Row> Database::rowsOf(Kind kind, Statement statement, std::int64_t after) const {
    std::vector<Row> rows;
    while (statement.step()) {
        const std::int64_t id = statement.integer(0);
        // An index that leads back to where it has been could keep a reader going for ever.
        if (id <= after) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The records are out of order");
        after = id;
        rows.push_back({id, std::in_range<std::uint32_t>(id)
                                ? keyring_.open(numberOf(kind), static_cast<std::uint32_t>(id), statement.blob(1))
                                : std::nullopt});
    }
    return rows;
}

// Not the header's count: damage to that would end a walk early, with no sign that anything was missed.
std::int64_t Database::lastId(Kind kind) {
    Statement last =
        connection().query("SELECT id FROM records WHERE kind = ? ORDER BY id DESC LIMIT 1", numberOf(kind));
    return last.step() ? last.integer(0) : 0;
}

std::optional<Row> Database::firstBetween(Kind kind, std::int64_t after, std::int64_t last) {
    constexpr const char* kSql =
        "SELECT id, sealed FROM records WHERE kind = ? AND id > ? AND id <= ? ORDER BY id LIMIT 1";
    const std::vector<Row> rows = rowsOf(kind, connection().query(kSql, numberOf(kind), after, last), after);
    if (rows.empty()) return std::nullopt;
    return rows[0];
}

std::vector<Row> Database::all(Kind kind) {
    return rowsOf(kind,
                  connection().query("SELECT id, sealed FROM records WHERE kind = ? ORDER BY id", numberOf(kind)));
}

// The outer join shows a record that has gone missing as a damaged one.
std::vector<Row> Database::filedUnder(Kind kind, const Digest& digest, const Digest& otherDigest) {
    constexpr const char* kSql =
        "SELECT search.id, sealed FROM search LEFT JOIN records USING (id) WHERE digest = ?1 UNION ALL "
        "SELECT search.id, sealed FROM search LEFT JOIN records USING (id) WHERE digest = ?2 AND ?2 <> ?1 ORDER BY 1";
    return rowsOf(kind, connection().query(kSql, Bytes(digest), Bytes(otherDigest)));
}

void Database::insert(Kind kind, Bytes content, std::span<const Digest> digests) {
    const std::int64_t last = headerRow(connection().query("SELECT last_id FROM header")).integer(0);
    if (last < 0 || last >= UINT32_MAX) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INSERT_RECORD_FAILED, "No record number is left");
    }
    const auto id = static_cast<std::uint32_t>(last + 1);
    const ZOVBuffer sealed = keyring_.seal(numberOf(kind), id, content);
    connection().change("INSERT INTO records VALUES (?, ?, ?)", id, numberOf(kind), sealed.bytes());
    for (const Digest& digest : digests) connection().change("INSERT INTO search VALUES (?, ?)", Bytes(digest), id);
    connection().change("UPDATE header SET last_id = ?", id);
}

void Database::erase(std::int64_t id, std::span<const Digest> digests) {
    connection().change("DELETE FROM records WHERE id = ?", id);
    for (const Digest& digest : digests) {
        connection().change("DELETE FROM search WHERE digest = ? AND id = ?", Bytes(digest), id);
    }
}

}  // namespace zov::keydb
