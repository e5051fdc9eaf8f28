// Random bytes that need no provider.
#pragma once

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace zov {

/// Gives 0, or the errno of the failure.
[[nodiscard]] inline int fillFromKernel(unsigned char* out, size_t length) {
    for (size_t filled = 0; filled < length;) {
        const ssize_t got = getrandom(out + filled, length - filled, 0);
        if (got >= 0) {
            filled += static_cast<size_t>(got);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace zov
