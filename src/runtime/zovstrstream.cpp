// The string streams.
#include <zov/runtime/zovstrstream.h>

namespace zovstrstream {
namespace {

// Hands out the stream's text as a C string: freezing takes a snapshot up to the first NUL, so
// text written later shows only after a thaw and a new freeze.
std::string_view upToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

char* strstreambuf::str() {
    freeze(true);
    return snapshot_.data();
}

void strstreambuf::freeze(bool frozen) {
    if (frozen && !frozen_) snapshot_ = upToNul(view());
    frozen_ = frozen;
}

size_t strstreambuf::pcount() const { return frozen_ ? snapshot_.size() : upToNul(view()).size(); }

}  // namespace zovstrstream
