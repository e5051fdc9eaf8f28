// The bounds on a key derivation's iteration count, which comes from a file and decides how long the caller waits.
#pragma once

#include <zov/runtime/zovdiagnostics.h>

namespace zov {

constexpr long kMaxIterationCount = 0x10000000;

/// Throws ZOVASNException with ASN_INVALID_VALUE, in the name of the component `source`.
inline void checkIterationCount(long count, const char* source, int line = __builtin_LINE()) {
    if (count < 0) raise<ZOVASNException>(source, line, ASN_INVALID_VALUE, "iteration count < 0");
    if (count > kMaxIterationCount) raise<ZOVASNException>(source, line, ASN_INVALID_VALUE, "iteration count > max");
}

}  // namespace zov
