// Reads and writes that finish their job.
#include "runtime/filedescriptor.h"

#include <zov/runtime/zovsystem.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zov {
namespace {

constexpr unsigned long kSmallestRead = 4096;

template <class Call>
auto uninterrupted(Call call) noexcept {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

}  // namespace

FileDescriptor FileDescriptor::open(const char* path, int flags, unsigned int mode) noexcept {
    return FileDescriptor(uninterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); }));
}

void FileDescriptor::reset(int descriptor) noexcept {
    const int error = errno;
    static_cast<void>(close());
    descriptor_ = descriptor;
    errno = error;
}

// Never repeated: Linux has released the descriptor even when close reports EINTR.
bool FileDescriptor::close() noexcept { return !*this || ::close(release()) == 0; }

long FileDescriptor::readSome(std::span<unsigned char> into) const noexcept {
    return uninterrupted([&] { return ::read(descriptor_, into.data(), into.size()); });
}

bool FileDescriptor::readAll(ZOVASNBuffer& out, unsigned long limit) const {
    constexpr unsigned long kLongest = ZOVASNCBuffer::kMaxLength;
    const unsigned int start = out.data_len;
    // One byte beyond the limit must fit, to tell a file that ends there from a longer one.
    const unsigned long tooLong = std::min(start + std::min(limit, kLongest) + 1, kLongest);
    // The size is only a hint: a pipe has none, and a file may be growing.
    const auto hint = static_cast<unsigned long>(std::max(zov_filesize(descriptor_), 0L));
    unsigned long end = start;
    while (out.data_len < tooLong) {
        const unsigned int filled = out.data_len;
        if (filled == end) end = std::min(end + std::max({hint + 1, end - start, kSmallestRead}), tooLong);
        const long count = readSome({out.appendUninitialized(end - filled), end - filled});
        out.truncate(count < 0 ? start : filled + static_cast<unsigned int>(count));
        if (count <= 0) return count == 0;
    }
    out.truncate(start);
    errno = EFBIG;
    return false;
}

bool exceedsFileSizeLimit(size_t length) {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && length > limit.rlim_cur;
}

bool writePassesFileSizeLimit(int descriptor, size_t length) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    off_t at = status.st_size;
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) == 0) at = lseek(descriptor, 0, SEEK_CUR);
    return at >= 0 && exceedsFileSizeLimit(static_cast<size_t>(at) + length);
}

bool FileDescriptor::writeAll(Bytes bytes) const noexcept {
    while (!bytes.empty()) {
        const long count = uninterrupted([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
        if (count == 0) errno = EIO;
        if (count <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return true;
}

}  // namespace zov
