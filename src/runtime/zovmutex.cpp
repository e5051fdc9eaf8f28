// The library's mutex.
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovmutex.h>
#include <zov/runtime/zovsystem.h>

#include <utility>

namespace {

// Owns one zov_src handle from construction to destruction. lock() and unlock() turn a non-zero
// result into a ZOVException, so they return only 0; unlock_nothrow() traces the failure instead,
// for callers that must not throw.
constexpr char kSource[] = "zovmutex";

}  // namespace

ZOVMutex::ZOVMutex() {
    const int result = zov_src_create(&d_mutexHandle);
    if (result != 0) ZOV_THROW(ZOVException, ZOV_ERR_MUTEX_CREATE_FAILED, "zov_src_create", result);
}

ZOVMutex::~ZOVMutex() {
    // The member is null before the handle is destroyed.
    if (d_mutexHandle) zov_src_destroy(std::exchange(d_mutexHandle, nullptr));
}

int ZOVMutex::lock() {
    // A missing handle is reported like a failed call, with the error code standing in for its
    // result.
    const int result = d_mutexHandle ? zov_src_lock(d_mutexHandle) : ZOV_ERR_MUTEX_LOCK_FAILED;
    if (result != 0) ZOV_THROW(ZOVException, ZOV_ERR_MUTEX_LOCK_FAILED, "zov_src_lock", result);
    return 0;
}

int ZOVMutex::unlock() {
    const int result = d_mutexHandle ? zov_src_unlock(d_mutexHandle) : ZOV_ERR_MUTEX_UNLOCK_FAILED;
    if (result != 0) ZOV_THROW(ZOVException, ZOV_ERR_MUTEX_UNLOCK_FAILED, "zov_src_unlock", result);
    return 0;
}

void ZOVMutex::unlock_nothrow() noexcept {
    if (!d_mutexHandle) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "ZOVMutex::unlock_nothrow !d_mutexHandle");
    } else if (zov_src_unlock(d_mutexHandle) != 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "ZOVMutex::unlock_nothrow rc");
    }
}
