// Whether a tree is still as it was read.
#pragma once

#include <zov/asn1/asnbase.h>

namespace zov {

class ReadState {
public:
    /// Whether the object's last read() succeeded and nothing at or below it has changed since. The rule, and the
    /// roads that drop the mark, are stated at the mark itself (asnbase.h).
    static bool unchanged(const ZOVASNObject& object) noexcept { return object.unchangedSinceRead_; }

    /// Declares that `child`'s parent hands on what it read with the child's octets as they stand: its mark then
    /// survives a lending of those octets (the exception stated at the mark).
    static void takeOctetsAsTheyStand(ZOVASNObject& child) noexcept { child.parentTakesOctetsAsTheyStand_ = true; }

    /// `object`'s octets are lent out for writing in place: a change of the value, save for the one exception.
    static void lend(const ZOVASNObject& object) {
        const ZOVASNObject* const keeper = object.parentTakesOctetsAsTheyStand_ ? object.parent_ : nullptr;
        const bool keeperAsRead = keeper && keeper->unchangedSinceRead_;
        object.invalidate_encoding();
        if (keeperAsRead) keeper->unchangedSinceRead_ = true;
    }
};

}  // namespace zov
