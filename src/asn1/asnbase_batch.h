// How a composite changes all its children and rechecks itself only once, and the marking of presence that every
// change goes through.
#pragma once

#include <zov/asn1/asnconstructed.h>

/// While one lives, the object ignores reports from its children, and invalidations of the encoding stop at it.
/// Whoever opens one settles the object's presence afterwards.
class ZOVASNObject::Batch {
public:
    /// Drops the encodings from the object up first, so that none above it stands for what changes below; where
    /// `encodingsDropped`, the caller has seen to that and will again once the batch ends.
    explicit Batch(ZOVASNObject& object, bool encodingsDropped = false) : object_(object), nested_(object.batching_) {
        if (!encodingsDropped) object.invalidate_encoding();
        object.batching_ = true;
    }
    ~Batch() { object_.batching_ = nested_; }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    ZOVASNObject& object_;
    bool nested_;
};

// These run at every change of presence and at every registration, so they are inlined into their callers.
inline void ZOVASNObject::markPresent(bool present) noexcept {
    if (present_ == present) return;
    present_ = present;
    // Only a composite counts; a leaf or an ANY is the parent of its DEFAULT or its syntax object alone.
    if (!parent_ || !parent_->composite_) return;
    auto* const list = static_cast<ZOVASNComposite*>(parent_);
    list->absentChildren_ += present ? -1 : 1;
    if (!present && list->ownsElements_ && this != list->ownDefault()) list->lastEmptied_ = this;
}

inline void ZOVASNObject::linkParent(ZOVASNObject* parent) noexcept {
    if (parent && parent->composite_) return linkTo(*static_cast<ZOVASNComposite*>(parent));
    parent_ = parent;
    if (touched_) markTouched();
}

inline void ZOVASNObject::notifyParent() {
    if (parent_ && !parent_->batching_) parent_->check_valid(false);
}

// What ZOVASNObject::invalidate_value does for the object itself, where the composites' and the ANY's own end too: an
// invalidation passes through here at every level that it reaches, so it is inlined into them. A decode_value opens
// with invalidate_value, as every setter does. Inside read() that would only repeat what read() does: the element was
// made absent before its identifier was read, and read() settles its presence from the outcome. So the presence, the
// touched marks and the encodings stay as they are and no parent hears of it; an override still does its own part,
// such as dropping what it derived from the old value.
inline void ZOVASNObject::dropValue(ZOVASNInvalidateType kind) {
    if (decoding_) return;
    markPresent(false);
    if (kind != ASN_INVALIDATE_THIS_ONLY) touched_ = false;
    invalidate_encoding();
    if (kind != ASN_INVALIDATE_FROM_PARENT) notifyParent();
}

// Every way to make an object present comes here: a setter's, a decode_value's, and read()'s once it has decoded an
// element, a CHOICE's included. It runs for every element that is read, so it is inlined into its callers.
[[gnu::always_inline]] inline void ZOVASNObject::becomePresent() {
    if (!present_) {
        markPresent(true);
        markTouched();
        // Through the table, so that a subclass that keeps something of its encoding hears of the change as well.
        invalidate_encoding();
    }
    // Inside read() the parent hears of the element once, when it has been read; a decode_value that calls
    // set_value_valid, as a setter does, still finds the value present there.
    if (!decoding_) notifyParent();
}

template <class Decode>
int ZOVASNComposite::decode_content(ZOVASNCBuffer& in, unsigned int length, Decode decodeChildren) {
    if (indefinite_) length = in.data_len;
    if (length > in.data_len) return ASN_NO_MORE_DATA;
    ZOVASNCBuffer content = in;
    content.data_len = length;

    int status = 0;
    {
        // Inside read() the encodings from here up were dropped as it began, for an element that had any, and are
        // dropped again as it settles the presence whatever the outcome. What encoded the element since (its pre-read
        // hook, or the decode_value of a derived class) left it marked so, and it is dropped here.
        const Batch batch(*this, decoding_ && !encodingValid_);
        status = decodeChildren(content);
    }
    // Inside read(), which settles the presence from the status, a recheck would change nothing.
    if (!decoding_) check_valid(false);

    if (status != 0) return status;
    if (content.data_len > length) return ASN_NO_MORE_DATA;  // A child read past the end.
    if (!indefinite_ && content.data_len != 0) return ASN_UNCONSUMED_DATA;
    in.advance(length - content.data_len);
    return 0;
}
