// Files by descriptor and by name, and the pieces of a path.

#include "runtime/filedescriptor.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsystem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// Wraps the POSIX calls on files and takes paths apart as text. The open functions for shared and
// exclusive use share one path: open, lock the first byte without waiting, and hand the descriptor
// out only if both succeed. The functions on names rest on two helpers that find where the last
// component and its extension start, and don't look at the disk. Results differ by function: the
// lock calls return an error number, while the thin wrappers return -1 and leave the reason in
// errno.
constexpr char kSource[] = "src/zovsystem";
constexpr size_t npos = std::string_view::npos;

// Returns 0 or the error number, not fcntl's -1. A length of 0 reaches to the end of the file,
// however far it grows. These locks belong to the process, which loses them when it closes any
// descriptor of the same file.
int setLock(int descriptor, int command, short type, long start, long length) {
    struct flock region = {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = start;
    region.l_len = length;
    if (fcntl(descriptor, command, &region) == 0) return 0;
    return errno != 0 ? errno : -1;
}

int openLocked(int& descriptor, const ZOVString& path, int flags, unsigned int mode, int lockFlags, int* lockResult) {
    // Set first, so that the caller finds -1 after either kind of failure.
    descriptor = -1;
    zov::FileDescriptor file(zov_open(path, flags, mode));
    if (!file) return errno;
    const int locked = zov_lockfile(file.get(), 0, 1, lockFlags | ZOV_LOCK_NOWAIT);
    // Stored for success and failure alike; it is how a caller learns why the lock was refused,
    // since the return value is then just -1.
    if (lockResult) *lockResult = locked;
    // An open that failed has returned a positive errno, so -1 tells the caller that the lock was
    // the trouble.
    if (locked != 0) return -1;
    descriptor = file.release();
    return 0;
}

size_t startOfName(const ZOVString& path) { return path.rfind('/') + 1; }  // npos + 1 is 0.

size_t startOfExtension(const ZOVString& path) {
    const size_t dot = path.rfind('.');
    // A dot counts only within the last component. In "a.b/c" the dot is at 1 and the name starts
    // at 4, so the result is 5, the path's size, meaning no extension. In ".profile" both are 0,
    // and the whole name is the extension.
    return dot != npos && dot >= startOfName(path) ? dot : path.size();
}

}  // namespace

int zov_open(const ZOVString& path, int flags) { return zov_open(path, flags, S_IRUSR | S_IWUSR); }
int zov_open(const ZOVString& path, int flags, unsigned int mode) { return open(path.c_str(), flags, mode); }
int zov_chsize(int descriptor, unsigned long size) { return ftruncate(descriptor, static_cast<off_t>(size)); }
int zov_fileno(std::FILE* stream) { return fileno(stream); }

long zov_filesize(int descriptor) {
    struct stat status = {};
    return fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

long zov_read(int descriptor, ZOVBuffer& buffer, unsigned long count) {
    if (count == ZOV_READ_WHOLE_FILE) {
        // This is the size of the whole file, while the read below starts at the descriptor's
        // current offset.
        const long size = zov_filesize(descriptor);
        if (size < 0) return -1;
        count = static_cast<unsigned long>(size);
    }
    count = std::min<unsigned long>(count, ZOVASNCBuffer::kMaxLength);

    const std::unique_ptr<unsigned char[]> block(new unsigned char[count]);
    // A single read, which may bring fewer bytes than asked for; the caller must go by the result.
    const long result = count == 0 ? 0 : read(descriptor, block.get(), count);
    // At the end of the file the buffer is emptied; after an error it keeps what it held.
    if (result == 0) buffer.clear();
    if (result > 0) {
        buffer.assign(static_cast<unsigned long>(result), block.get());
        explicit_bzero(block.get(), static_cast<size_t>(result));  // Key files pass through here.
    }
    return result;
}

long zov_write(int descriptor, const ZOVASNCBuffer& bytes) { return write(descriptor, bytes.data, bytes.data_len); }

int zov_lockfile(int descriptor, long start, long length, int flags) {
    // Without ZOV_LOCK_NOWAIT the call waits for the lock. An exclusive lock needs a descriptor
    // open for writing, a shared one a descriptor open for reading.
    return setLock(descriptor, flags & ZOV_LOCK_NOWAIT ? F_SETLK : F_SETLKW,
                   flags & ZOV_LOCK_EXCLUSIVE ? F_WRLCK : F_RDLCK, start, length);
}

int zov_unlockfile(int descriptor, long start, long length) {
    return setLock(descriptor, F_SETLK, F_UNLCK, start, length);
}

int zov_openSharedRead(int& descriptor, const ZOVString& path, int flags, int* lockResult) {
    constexpr int kWriting = O_WRONLY | O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_APPEND;
    // O_RDONLY has no bit of its own, so clearing the writing flags leaves an open for reading:
    // O_RDWR | O_CLOEXEC becomes O_CLOEXEC. Without O_CREAT the mode of 0 is not used.
    return openLocked(descriptor, path, flags & ~kWriting, 0, 0, lockResult);
}

int zov_openExclusive(int& descriptor, const ZOVString& path, int flags, unsigned int mode, int* lockResult) {
    return openLocked(descriptor, path, flags, mode, ZOV_LOCK_EXCLUSIVE, lockResult);
}

// The C library's temporary file removes itself when it is closed. Hence mustDelete stays false,
// the name is a mere label and not a path, and zov_deletetmpfile has nothing to do.
std::FILE* zov_tmpfile(ZOVString& name, bool& mustDelete) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "zov_tmpfile");
    name.clear();
    mustDelete = false;
    std::FILE* const stream = std::tmpfile();
    if (stream) {
        name = "tmpfile";
    } else {
        // Taken at once, before tracing makes calls of its own.
        const int error = errno;
        ZOV_TRACE_EVENT(ZOVTrace::COMMON, ZOVTrace::EXCEPTION, "Could not open temp file. error: " << error);
    }
    return stream;
}

int zov_deletetmpfile(const ZOVString&) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "zov_deletetmpfile");
    return 0;
}

int zov_rename(const ZOVString& from, const ZOVString& to) { return zov_rename(from.c_str(), to.c_str()); }
int zov_rename(const char* from, const char* to) { return std::rename(from, to); }
int zov_unlink(const ZOVString& path) { return unlink(path.c_str()); }
int zov_access(const ZOVString& path, int mode) { return access(path.c_str(), mode); }
int zov_chdir(const ZOVString& path) { return chdir(path.c_str()); }

int zov_isdir(const ZOVString& path) {
    struct stat status = {};
    // A path that cannot be examined counts as no directory, and a symbolic link is judged by its
    // target.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int zov_getcwd(ZOVString& result) {
    char folder[PATH_MAX];
    result = getcwd(folder, sizeof folder);
    if (result.empty()) return -1;
    // The closing slash lets zov_fullpath append a relative path directly. The root "/" already
    // has it.
    if (!result.view().ends_with('/')) result += '/';
    return 0;
}

int zov_tmpdir(ZOVString& result) {
    result = "/tmp/";
    return 0;
}

int zov_fullpath(ZOVString& result, const ZOVString& path) {
    ZOVString absolute;
    // An absolute path needs no working directory, and an empty one stays empty.
    if (!path.empty() && path[0] != '/' && zov_getcwd(absolute) != 0) {
        result.clear();
        return -1;
    }
    absolute += path;

    // Only a component that a '/' follows is reduced, so a final "." or ".." stays.
    std::string reduced;
    std::string_view rest = absolute.view();
    for (size_t slash = rest.find('/'); slash != npos; slash = rest.find('/')) {
        const std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(slash + 1);
        if (component == "..") {
            // Drops the last component: from "/a/b/" the search starts at 3, finds the slash at 2
            // and leaves "/a/". At the root, where the size is 1, ".." has no effect.
            if (reduced.size() > 1) reduced.erase(reduced.rfind('/', reduced.size() - 2) + 1);
        } else if (reduced.empty() || (!component.empty() && component != ".")) {
            reduced.append(component).push_back('/');
        }
    }
    result = ZOVString(std::move(reduced.append(rest)));
    return 0;
}

int zov_filename(ZOVString& result, const ZOVString& path) {
    result = path.substr(startOfName(path));
    return 0;
}

int zov_extnname(ZOVString& result, const ZOVString& path) {
    result = path.substr(startOfExtension(path));
    return 0;
}

int zov_basename(ZOVString& result, const ZOVString& path) {
    // The folders stay: "/a/b.txt" gives "/a/b".
    result = path.substr(0, startOfExtension(path));
    return 0;
}

int zov_dirname(ZOVString& result, const ZOVString& path) {
    const size_t length = startOfName(path);
    // The closing slash is kept, so that a name can be appended: "/a/b" gives "/a/" and "b" gives
    // "./".
    result = length == 0 ? ZOVString("./") : path.substr(0, length);
    return 0;
}
