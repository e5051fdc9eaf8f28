// An open file that closes itself.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zov::keydb {

class Descriptor {
public:
    static constexpr mode_t kMode = S_IRUSR | S_IWUSR;

    Descriptor(const char* path, int flags) : number(::open(path, flags | O_CLOEXEC, kMode)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (number >= 0) close(number);
    }

    /// Negative if the file could not be opened.
    const int number;
};

}  // namespace zov::keydb
