// Whether a tree is still as it was read, and whether writing it would give back the octets that it was read from.
#pragma once

#include <zov/asn1/asnbase.h>

namespace zov {

class ReadState {
public:
    /// Whether the object's last read() succeeded and nothing at or below it has changed since. The rule, and the
    /// roads that drop the mark, are stated at the mark itself (asnbase.h).
    static bool unchanged(const ZOVASNObject& object) noexcept { return object.unchangedSinceRead_; }

    /// Declares that `child`'s parent hands on what it read with the child's octets as they stand: its mark then
    /// survives their being handed out for writing (the exception stated at the mark).
    static void takeOctetsAsTheyStand(ZOVASNObject& child) noexcept { child.parentTakesOctetsAsTheyStand_ = true; }

    /// The one road of every getter that hands out a pointer to `object`'s value for writing in place: a change of
    /// the value, as far as every mark and encoding goes, save for the one exception stated at the mark.
    static void handOutForWriting(const ZOVASNObject& object) {
        const ZOVASNObject* const keeper = object.parentTakesOctetsAsTheyStand_ ? object.parent_ : nullptr;
        const bool keeperAsRead = keeper && keeper->unchangedSinceRead_;
        object.invalidate_encoding();
        if (keeperAsRead) keeper->unchangedSinceRead_ = true;
    }

    /// Whether write() would now give exactly the octets that the object's last read() consumed: nothing has changed
    /// since, and each element below was read in the one form that the engine writes for what it holds. It walks the
    /// tree, so it is for where a write would put the tree together afresh. It judges the engine's own classes: one
    /// that writes otherwise than the class that it reads through is taken to write as that class does.
    static bool writesAsRead(const ZOVASNObject& object) {
        return object.unchangedSinceRead_ && object.writesWhatWasRead();
    }

    /// For a decode_value: the content octets that it has just decoded are not what encode_value gives for them, or
    /// the value is one that write() leaves out. Outside a read it has no lasting effect, as every read clears it.
    static void writesOtherwise(ZOVASNObject& object) noexcept { object.writesOtherwise_ = true; }
};

/// Whether a composite is being written into `out` on this thread, so that what is appended now becomes part of an
/// enclosing encoding, whose parts are all put together and kept as that write ends.
bool isInsideWrite(const ZOVASNBuffer& out) noexcept;

}  // namespace zov
