// Where a PKCS #12 store keeps its image: a locked file, or a string of the caller's.
#pragma once

#include <zov/keydb/zovdbconnectinfo.h>
#include <zov/runtime/zovbuffer.h>

#include <optional>

/// An image that is read whole and replaced whole. An object belongs to one thread; its clones may live on others.
///
/// An object remembers the image that it last read or wrote, by its digest, and a clone starts with the same memory.
/// Once somebody else has replaced that image, write() refuses, since it would undo their change.
class ZOV_API BinaryIo {
public:
    BinaryIo& operator=(const BinaryIo&) = delete;
    virtual ~BinaryIo();

    /// A second object over the same image. The caller owns it.
    virtual BinaryIo* clone() const = 0;
    /// Replaces the buffer's content by the whole image, marked sensitive, and returns 0. A failure throws
    /// ZOVException with ZOVDB_ERR_DB_READ_FAILED.
    virtual int read(ZOVBuffer& image) = 0;
    /// Replaces the whole image. A failure throws ZOVException with ZOVDB_ERR_DB_WRITE_FAILED and leaves the old one.
    virtual int write(const ZOVBuffer& image) = 0;
    virtual bool isReadOnly() const;

protected:
    explicit BinaryIo(bool readOnly) noexcept : readOnly_(readOnly) {}
    BinaryIo(const BinaryIo&) = default;

    bool readOnly_;
    std::optional<ZOVBuffer> lastDigest_;  ///< SHA-256, so that a large image is not held twice.
};

/// A file that is open and locked for as long as the object lives.
///
/// The lock is on the first byte, shared when read-only and exclusive otherwise, and nobody waits for it. It keeps out
/// other processes only: the objects of one process share it, and it lasts until the last of them is gone.
class ZOV_API BinaryFile : public BinaryIo {
public:
    /// Creates a missing file, with mode 0600, unless `readOnly`. Throws ZOVException: ZOVDB_ERR_DB_LOCK_FAILED,
    /// ZOVDB_ERR_DB_NOT_EXIST, ZOVDB_ERR_DB_NOT_OPENED or, when creating fails, the error number.
    BinaryFile(const char* path, bool readOnly);
    /// The connect types 0 and 2 only create (else ZOVDB_ERR_DB_ALREADY_EXISTS), and the others only open.
    explicit BinaryFile(const ZOVDBConnectInfo::FILE& info);
    ~BinaryFile() override;

    BinaryIo* clone() const override;
    int read(ZOVBuffer& image) override;
    /// Returns the image's length, once it is on the disk. A crash leaves the whole old or the whole new image, except
    /// in a directory that cannot be written to, where the file has to be overwritten in place.
    int write(const ZOVBuffer& image) override;
    /// Also true if the process may not write the file.
    bool isReadOnly() const override;

private:
    class Shared;
    enum class Access { kOpen, kCreate, kOpenOrCreate };

    BinaryFile(const BinaryFile& other);
    void connect(Access access);
    int open();
    int create();

    ZOVString path_;
    ZOVString realPath_;
    bool exclusive_ = false;
    std::shared_ptr<Shared> file_;
};

/// A string of the caller's, which must outlive the object and its clones. Construction counts as a read.
class ZOV_API BinaryBuf : public BinaryIo {
public:
    explicit BinaryBuf(ZOVString& image, bool readOnly = false);
    ~BinaryBuf() override;

    BinaryIo* clone() const override;
    int read(ZOVBuffer& image) override;
    /// Returns 0.
    int write(const ZOVBuffer& image) override;

private:
    ZOVString* image_;
};
