// Whether a tree is still as it was read.
#pragma once

#include <zov/asn1/asnbase.h>

namespace zov {

class ReadState {
public:
    /// Whether the object's last read() succeeded and nothing at or below it has changed since. The rule, and the
    /// roads that drop the mark, are stated at the mark itself (asnbase.h).
    static bool unchanged(const ZOVASNObject& object) noexcept { return object.unchangedSinceRead_; }
};

}  // namespace zov
