// Where a database lives: in a file, or in the caller's string.
#pragma once

#include "connection.h"

#include <zov/keydb/zovdbconnectinfo.h>

#include <functional>

namespace zov::keydb {

class Medium {
public:
    using Initialiser = std::function<void(Connection&)>;

    /// Makes a database that must not exist yet, and leaves nothing behind if `initialise` throws.
    static std::unique_ptr<Medium> create(const ZOVDBConnectInfo::OBJECT& info, const Initialiser& initialise);
    static std::unique_ptr<Medium> open(const ZOVDBConnectInfo::OBJECT& info);

    virtual ~Medium() = default;
    /// The same database, with a connection of its own.
    virtual std::unique_ptr<Medium> duplicate() const = 0;

    /// A connection that sees all that has been committed. It lasts until the next call, or else until endChange.
    virtual Connection& connection() = 0;

    // A transaction lies between beginChange and endChange, and publish follows its commit. A file needs none of the
    // three: SQLite locks and writes it.
    virtual void beginChange() {}
    virtual void publish() {}
    virtual void endChange() noexcept {}
};

}  // namespace zov::keydb
