// Whether a tree is still as it was read.
#pragma once

#include <zov/asn1/asnbase.h>

namespace zov {

class ReadState {
public:
    /// Whether the object's last read() succeeded and nothing at or below it has changed since. Every change of a
    /// value drops the cached encodings up to the root, and that drops this mark with them.
    static bool unchanged(const ZOVASNObject& object) noexcept { return object.unchangedSinceRead_; }
};

}  // namespace zov
