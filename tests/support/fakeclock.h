// A wall clock that a test can move, years ahead if need be.
#pragma once

namespace zovtest {

/// While it lives, the wall clock of the whole process reads `secondsSince1970` and runs on from there: time,
/// gettimeofday and clock_gettime of the realtime clocks, and so std::chrono::system_clock. The monotonic clocks are
/// left alone. One at a time.
class FakeClock {
public:
    explicit FakeClock(long secondsSince1970);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
};

/// Noon UTC on 1 July, by the C library's calendar: the same year in every time zone.
long midYear(int year);

}  // namespace zovtest
