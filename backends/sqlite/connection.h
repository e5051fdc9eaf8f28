// SQLite behind RAII, with its failures thrown as ZOVDBException.
#pragma once

#include <zov/keydb/zovdbexception.h>
#include <zov/runtime/zovdiagnostics.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zov::keydb {

inline constexpr char kSource[] = "zov8mosk";

/// How long an operation waits for others before it fails with ZOVDB_ERR_DB_LOCK_FAILED.
inline constexpr std::chrono::milliseconds kLockTimeout{30'000};

/// One run of a prepared statement. Outside a transaction it holds a lock from its first step to the end of its scope.
class Statement {
public:
    Statement(sqlite3_stmt* statement, int failure) : statement_(statement), failure_(failure) {}

    /// Bytes are borrowed until the statement goes.
    void bind(int position, std::int64_t number);
    void bind(int position, Bytes blob);

    /// False when there are no more rows.
    bool step();
    std::int64_t integer(int column) const;
    /// Valid until the next step.
    Bytes blob(int column) const;

private:
    struct Reset {
        void operator()(sqlite3_stmt* statement) const;
    };

    std::unique_ptr<sqlite3_stmt, Reset> statement_;
    int failure_;
};

/// It serves one thread at a time.
class Connection {
public:
    /// Over an existing file, which it can write if the system allows: even a reader must undo an interrupted change.
    static std::unique_ptr<Connection> toFile(const ZOVString& absolutePath);
    /// Over a copy of the image.
    static std::unique_ptr<Connection> toImage(Bytes image);

    /// `sql` must be a constant: it is prepared once, and known again by its address.
    template <class... Values>
    Statement query(const char* sql, const Values&... values) {
        return start(ZOVDB_ERR_DB_READ_FAILED, sql, values...);
    }
    template <class... Values>
    void change(const char* sql, const Values&... values) {
        start(ZOVDB_ERR_DB_WRITE_FAILED, sql, values...).step();
    }
    void commit();
    bool tryChange(const char* sql) noexcept;

    /// SQLite ends a transaction by itself after some failures.
    bool inTransaction() const;
    /// The committed content of a connection over an image, valid until the next change.
    Bytes image() const;

private:
    struct Release {
        void operator()(sqlite3* handle) const;
        void operator()(sqlite3_stmt* statement) const;
    };

    Connection(const char* name, const char* vfs);

    void configure();
    sqlite3_stmt* prepared(const char* sql, int failure);

    template <class... Values>
    Statement start(int failure, const char* sql, const Values&... values) {
        Statement statement(prepared(sql, failure), failure);
        [[maybe_unused]] int position = 0;
        (statement.bind(++position, values), ...);
        return statement;
    }

    std::unique_ptr<sqlite3, Release> handle_;
    std::unordered_map<const char*, std::unique_ptr<sqlite3_stmt, Release>> statements_;
};

}  // namespace zov::keydb
