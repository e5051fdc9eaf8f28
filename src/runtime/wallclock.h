// The wall clock in full. The public zov_getMilliSecTime keeps its 32-bit seconds, which run out in 2106.
#pragma once

#include <cstdint>

namespace zov {

struct WallClockReading {
    std::int64_t seconds;       ///< Since 1970, in UTC.
    unsigned int milliseconds;  ///< 0 to 999.
};

WallClockReading readWallClock();

}  // namespace zov
