// What makes an SQLite database a key database.
#include "schema.h"

namespace zov::keydb {
namespace {

using namespace std::string_view_literals;

// A key database is recognised in stages: by its first bytes before SQLite reads it, then by its
// version and table definitions through a connection, and last by a full integrity check.
// createSchema writes exactly what these checks look for, so the marks, the header constants and
// the definitions have to change together.
constexpr std::string_view kMagic = "SQLite format 3\0"sv;
constexpr size_t kJournalModeOffset = 18;
// The two bytes are SQLite's write and read versions; 2 in their place would mean a write-ahead
// log.
constexpr std::string_view kRollbackJournal = "\1\1";
constexpr size_t kVersionOffset = 60;
constexpr std::int64_t kVersion = 1;
constexpr size_t kApplicationOffset = 68;
constexpr std::string_view kApplication = "ZKDB";

// SQLite stores both numbers high byte first in its header, so the application id appears there as
// the text ZKDB.
constexpr const char* kMarks[] = {"PRAGMA application_id = 0x5A4B4442", "PRAGMA user_version = 1"};

// Stored files are checked against these texts, byte for byte.
constexpr const char* kDefinitions[] = {
    ("CREATE TABLE header (iterations INTEGER NOT NULL, salt BLOB NOT NULL, keys BLOB NOT NULL, "
     "checksum BLOB NOT NULL, last_id INTEGER NOT NULL)"),
    "CREATE TABLE records (id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, sealed BLOB NOT NULL)",
    "CREATE INDEX records_by_kind ON records (kind)",
    "CREATE TABLE search (digest BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (digest, id)) WITHOUT ROWID",
};

void checkVersionNumber(std::int64_t version) {
    if (version > kVersion) ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_MAJOR, "The database has a newer format");
    // SQLite reports 0 for a database whose version was never set, so that ends up here.
    if (version < kVersion) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The database has no format version");
}

}  // namespace

void checkFileHeader(Bytes start) {
    const std::string_view header = asText(start);
    // The length is tested first, because substr and subspan below need the whole header.
    if (header.size() < kFileHeaderSize || !header.starts_with(kMagic) ||
        !header.substr(kApplicationOffset).starts_with(kApplication)) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER, "Not a key database");
    }
    std::int64_t version = 0;
    // Bytes 00 00 00 01 give 1, and 00 00 01 02 would give 258.
    for (const unsigned char byte : start.subspan(kVersionOffset, 4)) version = version << 8 | byte;
    checkVersionNumber(version);
    // This follows the version check, so that a newer format with another journal is reported as
    // newer and not as damaged.
    if (!header.substr(kJournalModeOffset).starts_with(kRollbackJournal)) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The database does not use a rollback journal");
    }
}

void createSchema(Connection& connection) {
    for (const char* sql : kMarks) connection.change(sql);
    for (const char* sql : kDefinitions) connection.change(sql);
}

void checkVersion(Connection& connection) {
    Statement version = connection.query("PRAGMA user_version");
    checkVersionNumber(version.step() ? version.integer(0) : 0);
}

void checkSchema(Connection& connection) {
    for (const char* sql : kDefinitions) {
        // The cast is needed because SQLite never finds a text equal to a blob, and the bound
        // value is a blob.
        if (!connection.query("SELECT 1 FROM sqlite_master WHERE CAST(sql AS BLOB) = ?", asBytes(sql)).step()) {
            ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The tables of the database are damaged");
        }
    }
}

void checkIntegrity(Connection& connection) {
    // Any other definition could hold an expression, which the check or a later change would run.
    Statement definitions = connection.query("SELECT count(*) FROM sqlite_master");
    // The count alone does not say which definitions are there; only together with checkSchema
    // does it prove that they are exactly these four. The primary keys add no rows of their own to
    // sqlite_master.
    if (!definitions.step() || definitions.integer(0) != std::ssize(kDefinitions)) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The database has tables that are not its own");
    }
    // The quick check overlooks a record that its index has lost, whose key a new password would then leave behind.
    Statement verdict = connection.query("PRAGMA integrity_check(1)");
    // A sound database gives the single row "ok". The limit of 1 ends the check at the first
    // problem, as its details are not used.
    if (!verdict.step() || asText(verdict.blob(0)) != "ok") {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The database has a damaged page");
    }
}

}  // namespace zov::keydb
