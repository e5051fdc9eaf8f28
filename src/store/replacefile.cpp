// Replacing a file safely.
#include "store/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zov {
namespace {

constexpr int kMostLinks = 40;  // The kernel's own limit.
constexpr char kAccessList[] = "system.posix_acl_access";

// With its final slash.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Where a file has an access list, its group bits are that list's mask: the mode alone would open the file to the
// group. And a list that the temporary file inherited from the directory would open it to others.
int copyAccessList(const char* from, int to) {
    const long size = getxattr(from, kAccessList, nullptr, 0);
    if (size < 0) {
        if (errno != ENODATA && errno != ENOTSUP) return errno;
        return fremovexattr(to, kAccessList) == 0 || errno == ENODATA || errno == ENOTSUP ? 0 : errno;
    }
    std::string list(static_cast<size_t>(size), '\0');
    const long length = getxattr(from, kAccessList, list.data(), list.size());
    return length >= 0 && fsetxattr(to, kAccessList, list.data(), static_cast<size_t>(length), 0) == 0 ? 0 : errno;
}

// The owner comes first, because changing it clears some bits of the mode.
int copyPermissions(const char* from, int to) {
    struct stat old {};
    struct stat fresh {};
    if (stat(from, &old) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    if (fstat(to, &fresh) != 0) return errno;
    const bool sameOwner = old.st_uid == fresh.st_uid && old.st_gid == fresh.st_gid;
    if (!sameOwner && fchown(to, old.st_uid, old.st_gid) != 0) return errno;
    if (const int error = copyAccessList(from, to)) return error;
    return old.st_mode == fresh.st_mode || fchmod(to, old.st_mode & ALLPERMS) == 0 ? 0 : errno;
}

int syncDirectory(const std::string& path, const FileDescriptor& fileInside) {
    const FileDescriptor directory = FileDescriptor::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    // A directory may be writable without being readable.
    if (!directory) return syncfs(fileInside.get()) == 0 ? 0 : errno;
    // Some file systems have nothing to synchronise, and say so.
    return fsync(directory.get()) == 0 || errno == EINVAL ? 0 : errno;
}

// EBUSY is what renaming gives for a file that is a mount point, as in a container.
FileReplacement failedToPlace(int error) {
    return {error, error == EACCES || error == EPERM || error == EROFS || error == EBUSY, FileDescriptor()};
}

FileReplacement failed(int error) { return {error, false, FileDescriptor()}; }

// Removes the temporary file, unless it has been renamed.
class TemporaryName {
public:
    explicit TemporaryName(const std::string& path) : path_(path.c_str()) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (path_) unlink(path_);
    }

    bool renameTo(const std::string& target) {
        if (std::rename(path_, target.c_str()) != 0) return false;
        path_ = nullptr;
        return true;
    }

private:
    const char* path_;
};

}  // namespace

ZOVString resolvePath(const ZOVString& path) {
    std::string current(path.c_str());
    char found[PATH_MAX];
    for (int links = 0; links <= kMostLinks; ++links) {
        if (realpath(current.c_str(), found)) return found;
        const std::string name = baseNameOf(current);
        if (errno != ENOENT || name.empty() || !realpath(directoryOf(current).c_str(), found)) return {};
        std::string directory = found;
        if (directory != "/") directory += '/';

        // A link whose target is still to be created is followed too.
        const long length = readlink(current.c_str(), found, sizeof found);
        if (length <= 0) return directory + name;
        current = (found[0] == '/' ? "" : directory) + std::string(found, static_cast<size_t>(length));
    }
    errno = ELOOP;
    return {};
}

namespace {

FileReplacement replaceWith(const ZOVString& path, size_t length, int (*prepare)(int descriptor),
                            const std::function<bool(const FileDescriptor& file)>& write) {
    // Before anything can be `refused`, for writing in place would run into the limit too.
    if (exceedsFileSizeLimit(length)) return failed(EFBIG);
    const std::string target(resolvePath(path).view());
    if (target.empty()) return failed(errno);
    const std::string directory = directoryOf(target);

    // Shortened, so that the name fits wherever the target's does.
    std::string temporary = directory + "." + baseNameOf(target).substr(0, NAME_MAX / 2) + ".XXXXXX";
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return failedToPlace(errno);
    TemporaryName name(temporary);

    if (const int error = prepare ? prepare(file.get()) : 0) return failed(error);
    if (const int error = copyPermissions(target.c_str(), file.get())) return failedToPlace(error);
    if (!write(file) || fsync(file.get()) != 0) return failed(errno);
    if (!name.renameTo(target)) return failedToPlace(errno);
    const int error = syncDirectory(directory, file);
    return {error, false, std::move(file)};
}

}  // namespace

FileReplacement replaceFile(const ZOVString& path, Bytes content, int (*prepare)(int descriptor)) {
    return replaceWith(path, content.size(), prepare,
                       [&](const FileDescriptor& file) { return file.writeAll(content); });
}

FileReplacement replaceFile(const ZOVString& path, size_t length,
                            const std::function<bool(const FileDescriptor& file)>& write) {
    return replaceWith(path, length, nullptr, write);
}

}  // namespace zov
