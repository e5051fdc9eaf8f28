// Reading and replacing the image of a PKCS #12 store, under a lock that the whole process shares.
#include <zov/pkcs12/zoviostream.h>

#include "crypto/zovkryutility_oneshot.h"
#include "runtime/filedescriptor.h"
#include "store/replacefile.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zoverrors.h>
#include <zov/runtime/zovsystem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

using zov::FileDescriptor;

namespace {

constexpr char kSource[] = "zoviostream";

constexpr int kLockRefused = -1;
constexpr unsigned int kNewFileMode = 0600;
// How often an opener starts again because the file was replaced between its open and its lock.
constexpr int kOpenAttempts = 16;

ZOVBuffer digestOf(zov::Bytes image) { return ZOVKRYUtility::digestData_SHA256(ZOVASNCBuffer(image), nullptr); }

// Guards the callers' strings: a store and its duplicate share theirs, and each store has a mutex of its own.
std::mutex imageMutex;

// A lock of the open file description. Unlike a process's own, it survives the closing of other descriptors of the
// file; the two kinds do exclude each other.
bool setLock(int descriptor, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

int lockReplacement(int descriptor) { return setLock(descriptor, F_WRLCK) ? 0 : errno; }

bool isAt(const FileDescriptor& file, const ZOVString& path) {
    struct stat opened = {};
    struct stat named = {};
    return fstat(file.get(), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// These return 0 or the error number.

int readWhole(const FileDescriptor& file, ZOVASNBuffer& content) {
    struct stat status = {};
    if (fstat(file.get(), &status) != 0) return errno;
    // A device must not pass for an empty store, nor be replaced by one.
    if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (status.st_size >= ZOVASNCBuffer::kMaxLength) return EFBIG;
    if (lseek(file.get(), 0, SEEK_SET) != 0 || !file.readAll(content)) return errno;
    return content.data_len < status.st_size ? EIO : 0;
}

// As readWhole, but gives only the digest of the content. The content passes through a small buffer, so that checking
// a large file neither holds it twice nor writes it all to fresh memory.
int digestWhole(const FileDescriptor& file, ZOVBuffer& digest) {
    constexpr long kLargestPiece = 1L << 18;
    struct stat status = {};
    if (fstat(file.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (status.st_size >= ZOVASNCBuffer::kMaxLength) return EFBIG;
    if (lseek(file.get(), 0, SEEK_SET) != 0) return errno;
    // No more room than a small file needs, and at least a byte.
    const auto size = static_cast<unsigned int>(std::min<long>(status.st_size + 1, kLargestPiece));

    const zov::OneShot frame("digestWhole", nullptr);
    const auto sha256 = frame.own(frame->make_SHA256_DigestAlgorithm());
    sha256->digestDataInit();
    ZOVASNBuffer piece(size, ASN_SECURE);
    unsigned long total = 0;
    for (;;) {
        const long count = file.readSome({piece.appendUninitialized(size), size});
        piece.truncate(0);
        if (count < 0) return errno;
        if (count == 0) break;
        sha256->digestDataUpdate(ZOVASNCBuffer(piece.getValue(), static_cast<unsigned int>(count), ASN_SECURE));
        total += static_cast<unsigned long>(count);
        if (total >= ZOVASNCBuffer::kMaxLength) return EFBIG;
    }
    if (total < static_cast<unsigned long>(status.st_size)) return EIO;
    digest = sha256->digestDataFinal();
    return 0;
}

int overwrite(const FileDescriptor& file, zov::Bytes content) {
    const bool done = lseek(file.get(), 0, SEEK_SET) == 0 && file.writeAll(content) &&
                      zov_chsize(file.get(), content.size()) == 0 && fsync(file.get()) == 0;
    return done ? 0 : errno;
}

// All that can be known to fail is tried before the first old byte is overwritten.
int writeInPlace(const FileDescriptor& file, zov::Bytes content, zov::Bytes old) {
    if (const int error = content.empty() ? 0 : posix_fallocate(file.get(), 0, static_cast<off_t>(content.size()))) {
        zov_chsize(file.get(), old.size());
        return error;
    }
    const int error = overwrite(file, content);
    if (error != 0) overwrite(file, old);
    return error;
}

// `file` follows the path: afterwards it is whichever file is there. The old content is read back from `file` only if
// it has to be put back.
int replaceContent(FileDescriptor& file, const ZOVString& path, zov::Bytes content) {
    zov::FileReplacement replacement = zov::replaceFile(path, content, lockReplacement);
    if (replacement.refused) {
        ZOVASNBuffer old(ASN_SECURE);
        if (const int error = readWhole(file, old)) return error;
        return writeInPlace(file, content, old.bytes());
    }
    if (!replacement.file) return replacement.error;

    if (replacement.error != 0) {
        // The caller is about to be told that nothing changed, and may go on using its old password. The replaced file
        // is still open, and so can still be read.
        ZOVASNBuffer old(ASN_SECURE);
        const bool readable = readWhole(file, old) == 0;
        file = std::move(replacement.file);
        if (!readable) return replacement.error;
        zov::FileReplacement restored = zov::replaceFile(path, old.bytes(), lockReplacement);
        if (restored.file) file = std::move(restored.file);
        return replacement.error;
    }
    file = std::move(replacement.file);
    return 0;
}

[[noreturn]] void refuseToUndo(const ZOVString& name) {
    ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, ZOVString("changed since it was read: ") + name);
}

}  // namespace

BinaryIo::~BinaryIo() = default;
bool BinaryIo::isReadOnly() const { return readOnly_; }

/// The one locked descriptor that a process has of a file. Locks of two descriptors would exclude each other.
class BinaryFile::Shared {
public:
    /// Counts a new user of the file at `path`. Returns 0, the error number of the open, or kLockRefused.
    static int acquire(const ZOVString& path, int flags, bool exclusive, std::shared_ptr<Shared>& acquired) {
        const std::lock_guard lock(registry().mutex);
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            // O_NONBLOCK, lest a named pipe make the open wait.
            FileDescriptor opened = FileDescriptor::open(path.c_str(), flags | O_NONBLOCK, kNewFileMode);
            if (!opened) return errno;
            flags &= ~(O_CREAT | O_EXCL);

            std::shared_ptr<Shared> shared = find(path);
            if (shared) {
                const std::lock_guard fileLock(shared->mutex);
                if (exclusive && shared->writers_ == 0) {
                    if (!isAt(opened, path) || !isAt(shared->file, path)) continue;
                    if (!shared->makeExclusive(std::move(opened))) return kLockRefused;
                }
            } else {
                if (!setLock(opened.get(), exclusive ? F_WRLCK : F_RDLCK)) return kLockRefused;
                if (!isAt(opened, path)) continue;
                shared = registry().files.emplace_back(std::make_shared<Shared>());
                shared->file = std::move(opened);
            }
            shared->count(exclusive, +1);
            acquired = std::move(shared);
            return 0;
        }
        return kLockRefused;
    }

    void addUser(bool exclusive) {
        const std::lock_guard lock(registry().mutex);
        count(exclusive, +1);
    }

    void release(bool exclusive) noexcept {
        const std::lock_guard lock(registry().mutex);
        count(exclusive, -1);
        // A forked child shares the lock but does not own it. So the owner unlocks, and does not count on closing.
        if (writers_ == 0 && isOurs()) {
            const std::lock_guard fileLock(mutex);
            setLock(file.get(), users_ == 0 ? F_UNLCK : F_RDLCK);
        }
        if (users_ == 0) std::erase_if(registry().files, [this](const auto& entry) { return entry.get() == this; });
    }

    std::mutex mutex;  ///< Guards `file` and its content. It is taken after the registry's, never before.
    FileDescriptor file;

private:
    struct Registry {
        std::mutex mutex;  // Guards the list and every entry's counts.
        std::vector<std::shared_ptr<Shared>> files;
    };

    // Never destroyed, since a store may be a static object.
    static Registry& registry() {
        static Registry& instance = *new Registry;
        return instance;
    }

    // The path is looked at under each file's mutex, because a commit moves both to a new inode.
    static std::shared_ptr<Shared> find(const ZOVString& path) {
        for (const std::shared_ptr<Shared>& shared : registry().files) {
            if (!shared->isOurs()) continue;
            const std::lock_guard fileLock(shared->mutex);
            if (isAt(shared->file, path)) return shared;
        }
        return nullptr;
    }

    bool isOurs() const { return owner_ == getpid(); }

    void count(bool exclusive, int change) {
        users_ += change;
        if (exclusive) writers_ += change;
    }

    // Only a writable descriptor can hold an exclusive lock. The shared one moves to it first, so that the readers
    // are never without.
    bool makeExclusive(FileDescriptor writable) {
        if (!setLock(writable.get(), F_RDLCK)) return false;
        setLock(file.get(), F_UNLCK);
        file = std::move(writable);
        return setLock(file.get(), F_WRLCK);
    }

    pid_t owner_ = getpid();
    int users_ = 0;
    int writers_ = 0;
};

BinaryFile::BinaryFile(const char* path, bool readOnly) : BinaryIo(readOnly), path_(path) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::ctor(const char*)");
    connect(readOnly ? Access::kOpen : Access::kOpenOrCreate);
}

BinaryFile::BinaryFile(const ZOVDBConnectInfo::FILE& info) : BinaryIo(info.isReadOnly()), path_(info.getPath()) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::ctor(ZOVDBConnectInfo::FILE)");
    connect(info.createsDatabase() ? Access::kCreate : Access::kOpen);
}

BinaryFile::BinaryFile(const BinaryFile& other)
    : BinaryIo(other),
      path_(other.path_),
      realPath_(other.realPath_),
      exclusive_(other.exclusive_),
      file_(other.file_) {
    file_->addUser(exclusive_);
}

BinaryFile::~BinaryFile() { file_->release(exclusive_); }
BinaryIo* BinaryFile::clone() const { return new BinaryFile(*this); }
bool BinaryFile::isReadOnly() const { return readOnly_ || zov_access(realPath_, W_OK) != 0; }

void BinaryFile::connect(Access access) {
    try {
        realPath_ = zov::resolvePath(path_);
        if (realPath_.empty()) realPath_ = path_;

        int result = access == Access::kCreate ? create() : open();
        if (result == ZOVDB_ERR_DB_NOT_EXIST && access == Access::kOpenOrCreate) result = create();
        if (result != 0) ZOV_THROW(ZOVException, result, "Unable to open/create file");
    } catch (const ZOVException& failure) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, failure);
        throw;
    }
}

int BinaryFile::open() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::open()");
    exclusive_ = !readOnly_;
    const int result = Shared::acquire(path_, readOnly_ ? O_RDONLY : O_RDWR, exclusive_, file_);
    if (result == 0) return 0;
    if (result == ENOENT) return ZOVDB_ERR_DB_NOT_EXIST;
    if (result == kLockRefused) {
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unable to obtain lock for file: " << path_.view() << '-' << result);
        return ZOVDB_ERR_DB_LOCK_FAILED;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Couldn't open [" << path_.view() << "] for " << (readOnly_ ? "reading" : "writing")
                                                      << ": " << result);
    return ZOVDB_ERR_DB_NOT_OPENED;
}

int BinaryFile::create() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::create()");
    exclusive_ = true;
    const int result = Shared::acquire(path_, O_RDWR | O_CREAT | O_EXCL, exclusive_, file_);
    if (result == EEXIST) {
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_ALREADY_EXISTS,
                  ZOVString("could not create new file (file exists): ") + path_);
    }
    if (result != 0) ZOV_THROW(ZOVException, result, ZOVString("could not create new file: ") + path_);
    return 0;
}

int BinaryFile::read(ZOVBuffer& image) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::read()");
    const std::lock_guard lock(file_->mutex);
    ZOVASNBuffer content(ASN_SECURE);
    if (const int error = readWhole(file_->file, content)) {
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_READ_FAILED, ZOVString("could not read file: ") + path_, error);
    }
    lastDigest_ = digestOf(content.bytes());
    image = ZOVBuffer(std::move(content));
    return 0;
}

int BinaryFile::write(const ZOVBuffer& image) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "BinaryFile::write()");
    if (readOnly_) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "read only");
    const ZOVBuffer written = digestOf(image.bytes());
    const std::lock_guard lock(file_->mutex);
    FileDescriptor& file = file_->file;

    // Comparing the bytes also notices a program that ignores the lock, such as one restoring a backup.
    ZOVBuffer current;
    int error = digestWhole(file, current);
    if (error == 0) {
        if (!isAt(file, realPath_) || (lastDigest_ && lastDigest_->compare(current) != 0)) refuseToUndo(path_);
        error = replaceContent(file, realPath_, image.bytes());
        // Whatever a failure has left in the file is this object's own doing, and must not stop it trying again.
        if (ZOVASNBuffer left(ASN_SECURE); error != 0 && readWhole(file, left) == 0)
            lastDigest_ = digestOf(left.bytes());
    }
    if (error != 0)
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, ZOVString("could not write file: ") + path_, error);
    lastDigest_ = written;
    return static_cast<int>(image.size());
}

BinaryBuf::BinaryBuf(ZOVString& image, bool readOnly) : BinaryIo(readOnly), image_(&image) {
    const std::lock_guard lock(imageMutex);
    lastDigest_ = digestOf(zov::asBytes(image.view()));
}

BinaryBuf::~BinaryBuf() = default;
BinaryIo* BinaryBuf::clone() const { return new BinaryBuf(*this); }

int BinaryBuf::read(ZOVBuffer& image) {
    const std::lock_guard lock(imageMutex);
    image = ZOVBuffer(zov::asBytes(image_->view()), ASN_SECURE);
    lastDigest_ = digestOf(image.bytes());
    return 0;
}

int BinaryBuf::write(const ZOVBuffer& image) {
    const ZOVBuffer written = digestOf(image.bytes());
    const std::lock_guard lock(imageMutex);
    if (lastDigest_->compare(digestOf(zov::asBytes(image_->view()))) != 0) refuseToUndo("image");
    *image_ = ZOVString(zov::asText(image.bytes()));
    lastDigest_ = written;
    return 0;
}
