// File access for SQLite.
#pragma once

namespace zov::keydb {

/// The name of a VFS that is SQLite's own but for its locks, its care of journals, and its writes beyond the process's
/// limit on file sizes, which fail as on a full disk instead of raising SIGXFSZ.
///
/// SQLite's locks belong to the process, which loses them whenever any thread closes any descriptor of the file, as one
/// does that probes or copies it; another process would then roll back a transaction that is still being written. These
/// belong to the connection. They cover the same bytes, so they also hold against other programs that use SQLite.
const char* databaseVfs();

}  // namespace zov::keydb
