// SQLite behind RAII.
#include "connection.h"

#include "vfs.h"

#include <sqlite3.h>

#include <algorithm>

namespace zov::keydb {
namespace {

// Throws for any status but success. The caller's `failure` stands unless the status itself points
// to a lock or to a damaged file; the exception also keeps the full status.
void check(int status, int failure) {
    // An extended code carries its primary code in the low byte: SQLITE_IOERR_DIR_FSYNC is 1290,
    // and 1290 & 0xFF gives 10, SQLITE_IOERR, which falls to the default.
    switch (status & 0xFF) {
        case SQLITE_OK: return;
        // Not bad_alloc: SQLite also says this of a damaged record that claims an absurd size.
        case SQLITE_NOMEM: break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: failure = ZOVDB_ERR_DB_LOCK_FAILED; break;
        // The statements are fixed, so it is the file's fault if one makes no sense or breaks a constraint.
        case SQLITE_ERROR:
        case SQLITE_CONSTRAINT:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: failure = ZOVDB_ERR_DB_CORRUPTION; break;
        default: break;
    }
    ZOV_THROW(ZOVDBException, failure, sqlite3_errstr(status), status);
}

}  // namespace

// The statement belongs to the connection's cache, so it is rewound for its next run, not
// finalized. The result only repeats a failure that step() has already thrown.
void Statement::Reset::operator()(sqlite3_stmt* statement) const { sqlite3_reset(statement); }

void Statement::bind(int position, std::int64_t number) {
    check(sqlite3_bind_int64(statement_.get(), position, number), failure_);
}

void Statement::bind(int position, Bytes blob) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the caller's octets must
    // outlive the stepping. A null pointer is bound as NULL.
    check(sqlite3_bind_blob64(statement_.get(), position, blob.data(), blob.size(), SQLITE_STATIC), failure_);
}

bool Statement::step() {
    const int status = sqlite3_step(statement_.get());
    // Both of these are non-zero, so check() would throw for them.
    if (status != SQLITE_ROW && status != SQLITE_DONE) check(status, failure_);
    return status == SQLITE_ROW;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

Bytes Statement::blob(int column) const {
    const auto* const data = static_cast<const unsigned char*>(sqlite3_column_blob(statement_.get(), column));
    // SQLite gives a null pointer for NULL and for a blob of no length; both come out empty here.
    return {data, data ? static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column)) : 0};
}

// sqlite3_close refuses while statements remain. `statements_` is declared after `handle_`, so it
// is destroyed first.
void Connection::Release::operator()(sqlite3* handle) const { sqlite3_close(handle); }
void Connection::Release::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Connection::Connection(const char* name, const char* vfs) {
    sqlite3* handle = nullptr;
    const int status =
        sqlite3_open_v2(name, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, vfs);
    // A failed open usually still yields a handle, which must be owned before check() throws.
    handle_.reset(handle);
    check(status, ZOVDB_ERR_DB_OPEN_FAILED);
}

std::unique_ptr<Connection> Connection::toFile(const ZOVString& absolutePath) {
    std::unique_ptr<Connection> connection(new Connection(absolutePath.c_str(), databaseVfs()));
    connection->configure();
    return connection;
}

std::unique_ptr<Connection> Connection::toImage(Bytes image) {
    std::unique_ptr<Connection> connection(new Connection(":memory:", nullptr));
    // FREEONCLOSE and RESIZEABLE need memory from SQLite's own allocator. For an empty image it
    // returns null, which is no failure.
    auto* const copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    if (!copy && !image.empty()) throw std::bad_alloc();
    std::copy(image.begin(), image.end(), copy);
    // SQLite frees the copy, even if it fails.
    const auto size = static_cast<sqlite3_int64>(image.size());
    check(sqlite3_deserialize(connection->handle_.get(), "main", copy, size, size,
                              SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE),
          ZOVDB_ERR_DB_OPEN_FAILED);
    connection->configure();
    return connection;
}

void Connection::configure() {
    sqlite3* const handle = handle_.get();
    // Without this, commit() would see plain SQLITE_IOERR and miss the case that it singles out.
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, static_cast<int>(kLockTimeout.count()));
    // Nothing that the file says may be run.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    for (const int feature :
         {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW}) {
        sqlite3_db_config(handle, feature, 0, nullptr);
    }
    // A commit is the removal of the journal, which only EXTRA synchronises.
    constexpr char kSettings[] =
        "PRAGMA synchronous = EXTRA; PRAGMA secure_delete = ON; PRAGMA temp_store = MEMORY; "
        "PRAGMA cell_size_check = ON";
    check(sqlite3_exec(handle, kSettings, nullptr, nullptr, nullptr), ZOVDB_ERR_DB_OPEN_FAILED);
}

sqlite3_stmt* Connection::prepared(const char* sql, int failure) {
    // If preparing throws, the entry stays null and the next call tries again. Runs of one `sql`
    // share one statement, so they must not overlap.
    auto& known = statements_[sql];
    if (!known) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v3(handle_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), failure);
        known.reset(statement);
    }
    return known.get();
}

void Connection::commit() {
    const int status = sqlite3_exec(handle_.get(), "COMMIT", nullptr, nullptr, nullptr);
    // The journal is already gone here, so a rollback can no longer undo the change.
    if (status == SQLITE_IOERR_DIR_FSYNC) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_WRITE_FAILED, "The change is made, but a power cut may still undo it");
    }
    check(status, ZOVDB_ERR_DB_WRITE_FAILED);
}

// Runs several statements in turn, stopping at the first failure, as rollback() needs for
// "ROLLBACK TO nested; RELEASE nested".
bool Connection::tryChange(const char* sql) noexcept {
    return sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Connection::inTransaction() const { return sqlite3_get_autocommit(handle_.get()) == 0; }

Bytes Connection::image() const {
    sqlite3_int64 size = 0;
    // NOCOPY lends SQLite's own memory, so nothing is freed here. It gives null for a database
    // that is not held in such memory, as over a file.
    const unsigned char* const data = sqlite3_serialize(handle_.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (!data) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_READ_FAILED, "The image cannot be read back");
    return {data, static_cast<size_t>(size)};
}

}  // namespace zov::keydb
