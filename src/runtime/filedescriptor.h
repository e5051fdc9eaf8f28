// An owned file descriptor, with reads and writes that finish their job.
#pragma once

#include <zov/runtime/asnbuffer.h>

#include <utility>

namespace zov {

/// Closes its descriptor at the end of its scope, leaving errno as it was.
/// The operations that return a bool leave the reason for a failure in errno, and go on after a signal.
class FileDescriptor {
public:
    /// Adopts the descriptor; -1 means none.
    explicit FileDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }

    /// Adds O_CLOEXEC to the flags. After a failure the result is empty and errno is set.
    static FileDescriptor open(const char* path, int flags, unsigned int mode = 0) noexcept;

    explicit operator bool() const noexcept { return descriptor_ >= 0; }
    int get() const noexcept { return descriptor_; }
    int release() noexcept { return std::exchange(descriptor_, -1); }
    void reset(int descriptor = -1) noexcept;
    /// As reset(), for a caller who must know whether a delayed write failed.
    [[nodiscard]] bool close() noexcept;

    /// One read: the count, 0 at the end of the file, or -1.
    long readSome(std::span<unsigned char> into) const noexcept;
    /// Appends all from the current position to the end of the file. More than `limit` bytes fail with EFBIG.
    /// After a failure `out` has its old content. The bytes pass through no other memory.
    [[nodiscard]] bool readAll(ZOVASNBuffer& out, unsigned long limit = ZOVASNCBuffer::kMaxLength) const;
    [[nodiscard]] bool writeAll(Bytes bytes) const noexcept;

private:
    int descriptor_;
};

/// Whether the process's limit on file sizes forbids a regular file this long. To try anyway raises SIGXFSZ, which
/// kills the process.
bool exceedsFileSizeLimit(size_t length);
/// Whether writing `length` bytes to the descriptor would pass that limit. It binds only a regular file, and there the
/// place of the next write: the end of a file open for appending, else the file's offset.
bool writePassesFileSizeLimit(int descriptor, size_t length);

}  // namespace zov
