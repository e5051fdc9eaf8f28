// Thread and mutex handles over POSIX threads.

#include <zov/runtime/zoverrors.h>
#include <zov/runtime/zovsystem.h>

#include <pthread.h>

#include <cerrno>
#include <memory>

namespace {

// Hands out POSIX threads and mutexes as untyped handles, each a heap block that holds the pthread
// object. A create call fills the handle only on success, and the matching destroy call frees it.
// Joining a thread does not free its handle.
pthread_mutex_t* asMutex(void* handle) { return static_cast<pthread_mutex_t*>(handle); }

bool initRecursive(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    // Recursive, so a thread may lock again what it holds, and must unlock as many times.
    const bool done = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                      pthread_mutex_init(mutex, &attributes) == 0;
    // An initialized mutex no longer depends on its attributes, so they go on either outcome.
    pthread_mutexattr_destroy(&attributes);
    return done;
}

}  // namespace

int zov_thread_create(void** thread, void* (*function)(void*), void* argument) {
    *thread = nullptr;
    // Allocated before the thread starts, so that a lack of memory cannot leave a running thread
    // without a handle.
    auto id = std::make_unique<pthread_t>();
    const int result = pthread_create(id.get(), nullptr, function, argument);
    if (result == 0) *thread = id.release();
    return result;
}

int zov_thread_waitforexit(void* thread, void** result) {
    // After a successful join the identifier is spent, and a second join is not allowed.
    return thread ? pthread_join(*static_cast<pthread_t*>(thread), result) : ESRCH;
}

// Frees the handle only; the thread is neither stopped nor joined.
int zov_thread_destroy(void* thread) {
    delete static_cast<pthread_t*>(thread);
    return 0;
}

int zov_src_create(void** mutex, void*) {
    void* const block = zov_malloc(sizeof(pthread_mutex_t));
    if (!initRecursive(asMutex(block))) {
        // The caller's handle has not been written at this point and stays as it was.
        zov_free(block);
        return ZOV_ERR_MUTEX_CREATE_FAILED;
    }
    *mutex = block;
    return 0;
}

int zov_src_lock(void* mutex, void*) { return pthread_mutex_lock(asMutex(mutex)); }
int zov_src_unlock(void* mutex, void*) { return pthread_mutex_unlock(asMutex(mutex)); }

// The block is freed whatever the result, so the handle must not be used again.
int zov_src_destroy(void* mutex, void*) {
    const int result = pthread_mutex_destroy(asMutex(mutex));
    zov_free(mutex);
    return result;
}
