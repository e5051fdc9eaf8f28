// Threads and events for applications. The library itself starts no thread.
#pragma once

#include <zov/runtime/zovapi.h>

#include <semaphore.h>

#include <atomic>

/// A counting semaphore: each set() lets one wait() through. Both return 0.
/// A failure, including a wait that a signal interrupts, throws the system call's result as a plain int.
class ZOV_API ZOVEvent {
public:
    ZOVEvent();
    virtual ~ZOVEvent();
    ZOVEvent(const ZOVEvent&) = delete;
    ZOVEvent& operator=(const ZOVEvent&) = delete;

    virtual int set();
    virtual int wait();

private:
    sem_t semaphore_;
};

/// An event that remembers at most one signal, which wait() consumes.
class ZOV_API ZOVBinaryEvent : public ZOVEvent {
public:
    ZOVBinaryEvent();
    ~ZOVBinaryEvent() override;

    int set() override;
    int wait() override;

private:
    std::atomic<bool> pending_{false};
};

/// A joinable thread. Deleting the object neither waits for the thread nor ends it.
class ZOV_API ZOVThread {
public:
    /// Adopts a handle from zov_thread_create.
    explicit ZOVThread(void* handle) noexcept : handle_(handle) {}
    ~ZOVThread();
    ZOVThread(const ZOVThread&) = delete;
    ZOVThread& operator=(const ZOVThread&) = delete;

    /// The caller owns the result. Throws ZOVException with ZOV_ERR_THREAD_CREATE_FAILED.
    static ZOVThread* create(void* (*function)(void*), void* argument);
    /// Gives what the function returned; call it once. Throws ZOVException with ZOV_ERR_WAIT_FOR_THREAD_EXIT_FAILED.
    void* waitForExit();

private:
    void* handle_;
};
