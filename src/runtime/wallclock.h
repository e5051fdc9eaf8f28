// The wall clock in full. The public zov_getMilliSecTime keeps its 32-bit seconds, which run out in 2106.
#pragma once

#include <cstdint>

namespace zov {

struct WallClockReading {
    std::int64_t seconds;       ///< Since 1970, in UTC.
    unsigned int milliseconds;  ///< 0 to 999.
};

WallClockReading readWallClock();

/// The same reading in milliseconds since 1970, for ages that whole seconds would round short.
inline std::int64_t wallClockMilliseconds() {
    const WallClockReading now = readWallClock();
    return now.seconds * 1000 + now.milliseconds;
}

}  // namespace zov
