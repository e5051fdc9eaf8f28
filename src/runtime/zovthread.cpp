// Threads and events for applications.
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsystem.h>
#include <zov/runtime/zovthread.h>

namespace {

constexpr char kSource[] = "zovthread";

int checkSemaphore(int result) {
    if (result != 0) throw result;
    return 0;
}

}  // namespace

ZOVEvent::ZOVEvent() { checkSemaphore(sem_init(&semaphore_, 0, 0)); }
ZOVEvent::~ZOVEvent() { sem_destroy(&semaphore_); }
int ZOVEvent::set() { return checkSemaphore(sem_post(&semaphore_)); }
int ZOVEvent::wait() { return checkSemaphore(sem_wait(&semaphore_)); }

ZOVBinaryEvent::ZOVBinaryEvent() = default;
ZOVBinaryEvent::~ZOVBinaryEvent() = default;

int ZOVBinaryEvent::set() { return pending_.exchange(true) ? 0 : ZOVEvent::set(); }

int ZOVBinaryEvent::wait() {
    ZOVEvent::wait();
    // An exchange, so that the waiter also sees the work of a setter whose signal merged with this one.
    pending_.exchange(false);
    return 0;
}

ZOVThread::~ZOVThread() { zov_thread_destroy(handle_); }

ZOVThread* ZOVThread::create(void* (*function)(void*), void* argument) {
    // The object comes first: once the thread runs, nothing may fail and lose it.
    auto thread = std::make_unique<ZOVThread>(nullptr);
    const int result = zov_thread_create(&thread->handle_, function, argument);
    if (result != 0) ZOV_THROW(ZOVException, ZOV_ERR_THREAD_CREATE_FAILED, "zov_thread_create", result);
    return thread.release();
}

void* ZOVThread::waitForExit() {
    void* value = nullptr;
    const int result = zov_thread_waitforexit(handle_, &value);
    if (result != 0) ZOV_THROW(ZOVException, ZOV_ERR_WAIT_FOR_THREAD_EXIT_FAILED, "zov_thread_waitforexit", result);
    // The system may give the identifier of a joined thread to a new one.
    zov_thread_destroy(handle_);
    handle_ = nullptr;
    return value;
}
