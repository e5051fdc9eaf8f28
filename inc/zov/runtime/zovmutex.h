// The library's mutex, and the scope that holds it.
#pragma once

#include <zov/runtime/zovapi.h>

/// A recursive mutex. A failure throws ZOVException with one of the ZOV_ERR_MUTEX_ codes.
class ZOV_API ZOVMutex {
public:
    ZOVMutex();
    virtual ~ZOVMutex();
    ZOVMutex(const ZOVMutex&) = delete;
    ZOVMutex& operator=(const ZOVMutex&) = delete;

    /// Both return 0.
    virtual int lock();
    virtual int unlock();
    /// Traces a failure instead of throwing it.
    virtual void unlock_nothrow() noexcept;

private:
    void* d_mutexHandle = nullptr;
};

namespace zov {

/// Holds a mutex to the end of its scope.
class MutexLock {
public:
    [[nodiscard]] explicit MutexLock(ZOVMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() { mutex_.unlock_nothrow(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    ZOVMutex& mutex_;
};

}  // namespace zov
