// Clocks and calendar text, and the identifiers of the process, the thread and the library.
#include "runtime/wallclock.h"

#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovstring.h>

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Wraps the C library's reentrant calendar calls, and reads the wall clock once per request so
// that seconds and milliseconds belong to the same moment. The overloads for ZOVString format into
// a local buffer of 26 bytes, the size asctime_r and ctime_r require: 24 characters, a line feed
// and the NUL.
constexpr size_t kTimeTextSize = 26;

}  // namespace

std::tm* zov_gmtime(const std::time_t* seconds, std::tm* fields) { return gmtime_r(seconds, fields); }
std::tm* zov_localtime(const std::time_t* seconds, std::tm* fields) { return localtime_r(seconds, fields); }
char* zov_asctime(const std::tm* fields, char* text) { return asctime_r(fields, text); }
char* zov_ctime(const std::time_t* seconds, char* text) { return ctime_r(seconds, text); }

void zov_asctime(const std::tm* fields, ZOVString& text) {
    char buffer[kTimeTextSize];
    text = zov_asctime(fields, buffer);
}

void zov_ctime(const std::time_t* seconds, ZOVString& text) {
    char buffer[kTimeTextSize];
    text = zov_ctime(seconds, buffer);
}

zov::WallClockReading zov::readWallClock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Microseconds are cut, not rounded: 999,999 gives 999, so the milliseconds stay below 1000
    // and need no carry into the seconds.
    return {now.tv_sec, static_cast<unsigned int>(now.tv_usec / 1000)};
}

// The signature holds only the low 32 bits of the seconds.
void zov_getMilliSecTime(unsigned int& seconds, unsigned int& milliseconds) {
    const zov::WallClockReading now = zov::readWallClock();
    seconds = static_cast<unsigned int>(now.seconds);
    milliseconds = now.milliseconds;
}

void zov_getMilliSecTime(double& seconds) {
    const zov::WallClockReading now = zov::readWallClock();
    // The divisor is a double, which keeps the fraction: 12 seconds and 345 milliseconds give
    // 12.345.
    seconds = static_cast<double>(now.seconds) + now.milliseconds / 1000.0;
}

// POSIX lets usleep refuse a million microseconds or more.
void zov_sleep(unsigned int milliseconds) {
    // 2500 milliseconds make two calls of 999,999 microseconds here and one of 500,000 below.
    for (unsigned int second = 0; second < milliseconds / 1000; ++second) usleep(999'999);
    // 2000 leaves no remainder and skips this call, while a wait of 0 still makes it.
    if (milliseconds == 0 || milliseconds % 1000 != 0) usleep(milliseconds % 1000 * 1000);
}

unsigned int zov_getpid() { return static_cast<unsigned int>(getpid()); }
unsigned long zov_gettid() { return pthread_self(); }
const char* zov_version(void*) { return "0101"; }
