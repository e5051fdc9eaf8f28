// Moving the wall clock by taking the place of the C library's clock functions.
#include "support/fakeclock.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <atomic>
#include <ctime>

namespace {

std::atomic<long> shift{0};

int realClock(clockid_t clock, timespec* now) {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, now);
}

bool isWallClock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

timespec wallClock() {
    timespec now{};
    realClock(CLOCK_REALTIME, &now);
    now.tv_sec += shift.load();
    return now;
}

}  // namespace

// The program's own definitions come before the C library's, both for the library and for the C++ runtime.
extern "C" {

__attribute__((visibility("default"))) int clock_gettime(clockid_t clock, timespec* now) noexcept {
    const int status = realClock(clock, now);
    if (status == 0 && isWallClock(clock)) now->tv_sec += shift.load();
    return status;
}

__attribute__((visibility("default"))) int gettimeofday(timeval* now, void*) noexcept {
    const timespec wall = wallClock();
    now->tv_sec = wall.tv_sec;
    now->tv_usec = wall.tv_nsec / 1000;
    return 0;
}

__attribute__((visibility("default"))) time_t time(time_t* out) noexcept {
    const time_t now = wallClock().tv_sec;
    if (out) *out = now;
    return now;
}
}

namespace zovtest {

FakeClock::FakeClock(long secondsSince1970) {
    timespec now{};
    realClock(CLOCK_REALTIME, &now);
    shift = secondsSince1970 - now.tv_sec;
}

FakeClock::~FakeClock() { shift = 0; }

long midYear(int year) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = 6;
    fields.tm_mday = 1;
    fields.tm_hour = 12;
    return timegm(&fields);
}

}  // namespace zovtest
