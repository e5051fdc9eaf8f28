// The operating-system layer: files, paths, threads, mutex primitives, bounded copies and shared libraries.
//
// Unless it says otherwise, a function gives its system call's own result: -1, with errno set, for a failure.
// A trailing context pointer is accepted and ignored.
#pragma once

#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovmemory.h>

#include <cstdio>

class ZOVASNCBuffer;
class ZOVBuffer;
class ZOVString;

// Files by descriptor.

ZOV_API int zov_open(const ZOVString& path, int flags);
ZOV_API int zov_open(const ZOVString& path, int flags, unsigned int mode);
ZOV_API int zov_chsize(int descriptor, unsigned long size);
ZOV_API long zov_filesize(int descriptor);
ZOV_API int zov_fileno(std::FILE* stream);

/// As the count of zov_read: the size of the file.
inline constexpr unsigned long ZOV_READ_WHOLE_FILE = ~0UL;
/// One read, which may be short, replaces the buffer's content. After a failure the buffer is unchanged.
ZOV_API long zov_read(int descriptor, ZOVBuffer& buffer, unsigned long count = ZOV_READ_WHOLE_FILE);
/// One write of the unread bytes, which may be short.
ZOV_API long zov_write(int descriptor, const ZOVASNCBuffer& bytes);

/// The flags of zov_lockfile. Without them the lock is shared and the call waits for it.
inline constexpr int ZOV_LOCK_NOWAIT = 1, ZOV_LOCK_EXCLUSIVE = 2;
/// POSIX record locks: they belong to the process, and closing any descriptor of the file drops them.
/// A length of 0 reaches to the end of the file. Both return 0 or the error number.
ZOV_API int zov_lockfile(int descriptor, long start, long length, int flags);
ZOV_API int zov_unlockfile(int descriptor, long start, long length);
/// Open a file and lock its first byte without waiting; the first never creates or changes the file.
/// They return 0, the error number of the open, or -1 if the lock was refused, with its error number in `lockResult`.
/// After a failure the descriptor is -1.
ZOV_API int zov_openSharedRead(int& descriptor, const ZOVString& path, int flags, int* lockResult = nullptr);
ZOV_API int zov_openExclusive(int& descriptor, const ZOVString& path, int flags, unsigned int mode,
                              int* lockResult = nullptr);

/// An anonymous file that goes when the stream is closed, or null. `mustDelete` is therefore always false.
ZOV_API std::FILE* zov_tmpfile(ZOVString& name, bool& mustDelete);
/// Has nothing to delete, and returns 0.
ZOV_API int zov_deletetmpfile(const ZOVString& name);

// Files by name. The result and the path may be the same string.

ZOV_API int zov_rename(const ZOVString& from, const ZOVString& to);
ZOV_API int zov_rename(const char* from, const char* to);
ZOV_API int zov_unlink(const ZOVString& path);
ZOV_API int zov_access(const ZOVString& path, int mode);
ZOV_API int zov_chdir(const ZOVString& path);
/// 1 or 0.
ZOV_API int zov_isdir(const ZOVString& path);
/// Both results end in '/'.
ZOV_API int zov_getcwd(ZOVString& result);
ZOV_API int zov_tmpdir(ZOVString& result);
/// Makes the path absolute and removes "//", "/./" and "/../" from its text; symbolic links are not followed.
ZOV_API int zov_fullpath(ZOVString& result, const ZOVString& path);
/// Of /etc/keys.db.kdb these give keys.db.kdb, .kdb, /etc/keys.db and /etc/. They return 0.
ZOV_API int zov_filename(ZOVString& result, const ZOVString& path);
ZOV_API int zov_extnname(ZOVString& result, const ZOVString& path);
ZOV_API int zov_basename(ZOVString& result, const ZOVString& path);
ZOV_API int zov_dirname(ZOVString& result, const ZOVString& path);

// Joinable threads and recursive mutexes. They return 0 or the error number.

ZOV_API int zov_thread_create(void** thread, void* (*function)(void*), void* argument);
ZOV_API int zov_thread_waitforexit(void* thread, void** result);
/// Frees the handle; the thread is neither joined nor detached.
ZOV_API int zov_thread_destroy(void* thread);

/// Returns 0, or ZOV_ERR_MUTEX_CREATE_FAILED with the handle untouched.
ZOV_API int zov_src_create(void** mutex, void* context = nullptr);
ZOV_API int zov_src_lock(void* mutex, void* context = nullptr);
ZOV_API int zov_src_unlock(void* mutex, void* context = nullptr);
ZOV_API int zov_src_destroy(void* mutex, void* context = nullptr);

// Bounded copies. They return the target, or throw ZOVASNException with ASN_NO_MEMORY and write nothing.

ZOV_API void* zov_memcpy_s(void* target, unsigned long targetSize, const ZOVString& source, unsigned long count);
ZOV_API void* zov_memcpy_s(void* target, unsigned long targetSize, const ZOVASNCBuffer& source, unsigned long count);
ZOV_API void* zov_memset_s(void* target, unsigned long targetSize, int value, unsigned long count);

// Shared libraries. They return 0, the error number or, where the loader sets none, ZOV_ERR_LOAD_LIBRARY_FAILED,
// ZOV_ERR_GET_FUNC_ADDRESS_FAILED and ZOV_ERR_FREE_LIBRARY_FAILED. After a failure the pointer stored is null.

/// Binds every symbol at once and makes the library's symbols global.
ZOV_API int zov_load_library(const char* path, void** library);
ZOV_API int zov_get_func_address(void* library, const char* symbol, void** address);
ZOV_API int zov_free_library(void* library);
