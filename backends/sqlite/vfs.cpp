// SQLite's locking protocol over open file description locks, two precautions for its journals, and the process's
// limit on file sizes.
#include "vfs.h"

#include "descriptor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace zov::keydb {
namespace {

// The lock-byte page of the SQLite file format.
struct Range {
    off_t start;
    off_t length;
};
constexpr Range kPending{0x40000000, 1};
constexpr Range kReserved{kPending.start + 1, 1};
constexpr Range kShared{kPending.start + 2, 510};
constexpr Range kWriter{kPending.start, 2};
constexpr Range kEverything{kPending.start, 512};

class FileLock {
public:
    FileLock(const char* path, bool writable) : path_(path), flags_((writable ? O_RDWR : O_RDONLY) | O_CLOEXEC) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (descriptor_ >= 0) close(descriptor_);
    }

    /// A forked child shares its parent's open file, and so the locks, until it has opened its own.
    bool attach() {
        const pid_t process = getpid();
        if (process == process_) return true;
        const int opened = open(path_, flags_);
        if (opened < 0) return false;
        // In the place of a standard stream that was closed, it would let a stray message overwrite the file.
        const int descriptor = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(opened);
        if (descriptor < 0) return false;
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = descriptor;
        process_ = process;
        return true;
    }

    int raise(int level) {
        if (level <= level_) return SQLITE_OK;
        const int status = level == SQLITE_LOCK_SHARED     ? share()
                           : level == SQLITE_LOCK_RESERVED ? set(F_WRLCK, kReserved)
                                                           : exclude();
        if (status == SQLITE_OK) level_ = level;
        return status;
    }

    int lower(int level) {
        if (level >= level_) return SQLITE_OK;
        level_ = level;
        if (process_ != getpid()) return SQLITE_OK;
        if (level == SQLITE_LOCK_NONE) return set(F_UNLCK, kEverything);
        const int status = set(F_RDLCK, kShared);
        return status == SQLITE_OK ? set(F_UNLCK, kWriter) : status;
    }

    int findWriter(int& found) const {
        flock request = requestFor(F_WRLCK, kReserved);
        if (fcntl(descriptor_, F_OFD_GETLK, &request) != 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
        found = level_ > SQLITE_LOCK_SHARED || request.l_type != F_UNLCK;
        return SQLITE_OK;
    }

private:
    // A reader passes the pending byte, which a writer holds to keep new readers out while the old ones finish.
    int share() {
        if (!attach()) return SQLITE_IOERR_LOCK;
        if (const int status = set(F_RDLCK, kPending)) return status;
        const int status = set(F_RDLCK, kShared);
        set(F_UNLCK, kPending);
        return status;
    }

    int exclude() {
        if (const int status = set(F_WRLCK, kPending)) return status;
        level_ = SQLITE_LOCK_PENDING;
        return set(F_WRLCK, kShared);
    }

    static flock requestFor(short type, Range range) {
        flock request{};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = range.start;
        request.l_len = range.length;
        return request;
    }

    int set(short type, Range range) const {
        flock request = requestFor(type, range);
        if (fcntl(descriptor_, F_OFD_SETLK, &request) == 0) return SQLITE_OK;
        return errno == EAGAIN || errno == EACCES || errno == EINTR ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
    }

    const char* path_;  // SQLite keeps it until the file is closed.
    int flags_;
    int descriptor_ = -1;
    pid_t process_ = 0;
    int level_ = SQLITE_LOCK_NONE;
};

// What follows SQLite's own file object in memory. The file points at `methods`, and so leads here. Only the main
// database uses the lock.
struct Extension {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* original;
    FileLock lock;
};

Extension& extensionOf(sqlite3_file* file) {
    return *reinterpret_cast<Extension*>(const_cast<sqlite3_io_methods*>(file->pMethods));
}

sqlite3_vfs& systemVfs() {
    static sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
    return *vfs;
}

int extensionOffset() {
    constexpr int kAlignment = alignof(Extension);
    return (systemVfs().szOsFile + kAlignment - 1) / kAlignment * kAlignment;
}

int closeFile(sqlite3_file* file) {
    Extension& extension = extensionOf(file);
    extension.lock.lower(SQLITE_LOCK_NONE);
    file->pMethods = extension.original;
    extension.~Extension();
    return file->pMethods->xClose(file);
}

// SQLite plays back a journal that is not in use, and deletes it. Once this file has lost its name, the journal under
// that name belongs to whichever database has it now, and playing it back here would destroy both.
int isJournalInUse(sqlite3_file* file, int* inUse) {
    int moved = 0;
    if (const int status = file->pMethods->xFileControl(file, SQLITE_FCNTL_HAS_MOVED, &moved)) return status;
    if (!moved) return extensionOf(file).lock.findWriter(*inUse);
    *inUse = 1;
    return SQLITE_OK;
}

// Deleting the journal commits, and cannot be taken back if the directory then fails to synchronise, as on some file
// systems it always does. An empty journal undoes nothing, so emptying it makes the commit just as lasting.
int deleteJournal(sqlite3_vfs*, const char* path, int synchronise) {
    const Descriptor journal(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    const int status = systemVfs().xDelete(&systemVfs(), path, synchronise);
    if (status != SQLITE_IOERR_DIR_FSYNC) return status;
    return ftruncate(journal.number, 0) == 0 && fdatasync(journal.number) == 0 ? SQLITE_OK : status;
}

// A write that would end beyond the process's limit on file sizes raises SIGXFSZ, which kills the process and leaves
// the journal behind. Refused beforehand, it fails as on a full disk, and SQLite rolls the change back.
int writeWithinLimit(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        static_cast<rlim_t>(offset) + static_cast<rlim_t>(amount) > limit.rlim_cur) {
        return SQLITE_FULL;
    }
    return extensionOf(file).original->xWrite(file, data, amount, offset);
}

int openFile(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* grantedOut) {
    int granted = 0;
    const int status = systemVfs().xOpen(&systemVfs(), path, file, flags, &granted);
    if (grantedOut) *grantedOut = granted;
    if (status != SQLITE_OK) return status;

    auto* const extension = new (reinterpret_cast<char*>(file) + extensionOffset())
        Extension{*file->pMethods, file->pMethods, FileLock(path, (granted & SQLITE_OPEN_READWRITE) != 0)};
    sqlite3_io_methods& methods = extension->methods;
    methods.xClose = closeFile;
    methods.xWrite = writeWithinLimit;
    file->pMethods = &methods;
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0) return SQLITE_OK;

    methods.iVersion = 1;  // No write-ahead log, whose locks are others.
    methods.xLock = [](sqlite3_file* f, int level) { return extensionOf(f).lock.raise(level); };
    methods.xUnlock = [](sqlite3_file* f, int level) { return extensionOf(f).lock.lower(level); };
    methods.xCheckReservedLock = isJournalInUse;
    // SQLite closes a file that has methods, even if opening it failed.
    return extension->lock.attach() ? SQLITE_OK : SQLITE_CANTOPEN;
}

}  // namespace

const char* databaseVfs() {
    static const char* const name = [] {
        static sqlite3_vfs vfs = systemVfs();
        vfs.zName = "zov8mosk";
        vfs.szOsFile = extensionOffset() + static_cast<int>(sizeof(Extension));
        vfs.xOpen = openFile;
        vfs.xDelete = deleteJournal;
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

}  // namespace zov::keydb
