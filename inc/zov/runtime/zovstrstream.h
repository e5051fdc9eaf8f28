// String streams that hand out their text as a NUL-terminated array which stays theirs.
#pragma once

#include <zov/runtime/zovapi.h>

#include <sstream>
#include <string>

namespace zovstrstream {

class ZOV_API strstreambuf : public std::stringbuf {
public:
    /// A snapshot of the text up to its first NUL. It freezes the buffer: later calls give the same snapshot.
    char* str();
    /// After freeze(false), the next str() takes a new snapshot and ends the life of the old one.
    void freeze(bool frozen = true);
    /// The length of what str() would give.
    size_t pcount() const;

private:
    bool frozen_ = false;
    std::string snapshot_;
};

class ZOV_API ostrstream : public std::ostream {
public:
    ostrstream() : std::ostream(nullptr) { rdbuf(&buffer_); }

    char* str() { return buffer_.str(); }
    void freeze(bool frozen = true) { buffer_.freeze(frozen); }
    size_t pcount() const { return buffer_.pcount(); }

private:
    strstreambuf buffer_;
};

class ZOV_API strstream : public std::iostream {
public:
    strstream() : std::iostream(nullptr) { rdbuf(&buffer_); }

    char* str() { return buffer_.str(); }
    void freeze(bool frozen = true) { buffer_.freeze(frozen); }
    size_t pcount() const { return buffer_.pcount(); }

private:
    strstreambuf buffer_;
};

}  // namespace zovstrstream
