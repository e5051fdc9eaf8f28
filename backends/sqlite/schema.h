// What makes an SQLite database a key database. docs/keydb-format.md describes it.
#pragma once

#include "connection.h"

namespace zov::keydb {

/// The size of the header of an SQLite file, which changes with every commit.
inline constexpr size_t kFileHeaderSize = 100;

/// Throws unless the bytes begin a key database of this version. It comes before SQLite sees them, because SQLite would
/// recover another program's database, and so write to it.
void checkFileHeader(Bytes start);

void createSchema(Connection& connection);
/// Throws if a newer library has converted the database since it was opened.
void checkVersion(Connection& connection);
/// Throws ZOVDB_ERR_DB_CORRUPTION unless the tables are those of the format.
void checkSchema(Connection& connection);
/// The same unless there is nothing else, every page is sound and the index is complete. It reads the whole file.
void checkIntegrity(Connection& connection);

}  // namespace zov::keydb
