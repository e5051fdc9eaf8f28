// What every ASN.1 object does: presence, and the reading and writing of one element. Its texts and comparison are
// in asnbase_text.cpp.
#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include "asn1/asnbase_batch.h"
#include "asn1/readstate.h"
#include "internal/asn1/ber.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <utility>

namespace {

constexpr char kSource[] = "asnbase";

// Every level of a tree that is not written afresh holds its own copy, so larger contents are put together anew from
// their parts.
constexpr unsigned int kLargestCachedContent = 32 * 1024;

}  // namespace

// Cached encodings
//
// A composite keeps its content octets once it has been written, so that writing it again, or anything around it,
// costs a copy. The octets lie in a block that its holders share: a write that puts a whole tree together afresh, as
// the first write of a decoded one does, makes one block for every composite in it, each holding its place in the
// octets of the outermost one, rather than a block and a copy for each level. A write that reuses a cached part makes
// a block for each composite that it put together, as the levels would otherwise keep ever more old blocks alive.

namespace zov {

struct EncodingBlock;

/// One holder's place in a block.
struct CachedContent {
    EncodingBlock* block;
    const unsigned char* data;
    unsigned int length;
};

/// The holders' places follow it, and the octets follow those. A holder may be passed to another thread with its tree.
struct EncodingBlock {
    std::atomic<unsigned int> holders;
    unsigned int places;
};
static_assert(sizeof(EncodingBlock) % alignof(CachedContent) == 0);

}  // namespace zov

namespace {

using zov::CachedContent;
using zov::EncodingBlock;

zov::Bytes cachedContent(const CachedContent* place) { return {place->data, place->length}; }

void release(const CachedContent* place) noexcept {
    if (place && place->block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(place->block);
}

/// A composite's content, by where it starts in the buffer being written, and where its holder keeps its place.
struct Part {
    const CachedContent** holder;
    unsigned int start;
    unsigned int length;
    bool secure;  // The buffer was secure when the composite had been written.
};

/// Copies `octets` once and gives each part its place there; a part's start counts from `first`.
void keep(zov::Bytes octets, unsigned int first, std::span<const Part> parts) {
    const auto places = static_cast<unsigned int>(parts.size());
    void* const memory = ::operator new(sizeof(EncodingBlock) + places * sizeof(CachedContent) + octets.size());
    auto* const block = new (memory) EncodingBlock{{places}, places};
    auto* const place = reinterpret_cast<CachedContent*>(block + 1);
    auto* const copy = reinterpret_cast<unsigned char*>(place + places);
    if (!octets.empty()) std::memcpy(copy, octets.data(), octets.size());
    for (unsigned int i = 0; i < places; ++i) {
        new (place + i) CachedContent{block, copy + (parts[i].start - first), parts[i].length};
        release(*parts[i].holder);
        *parts[i].holder = place + i;
    }
}

/// The composites that one write has put together in one buffer. The outermost composite that is written into a
/// buffer opens one; those inside it that are written into the same buffer leave their content where it lies, and
/// the outermost keeps them all when its own content is complete. Another buffer, such as one that compares values,
/// has a write of its own.
class SharedWrite {
public:
    explicit SharedWrite(const ZOVASNBuffer& out) noexcept : out_(out), outer_(current) { current = this; }
    ~SharedWrite() { current = outer_; }
    SharedWrite(const SharedWrite&) = delete;
    SharedWrite& operator=(const SharedWrite&) = delete;

    /// The write into `out` that is under way on this thread, if any.
    static SharedWrite* into(const ZOVASNBuffer& out) noexcept {
        return current && &current->out_ == &out ? current : nullptr;
    }

    /// A composite's content is complete from `start` on; `holder` is where it keeps its place, once it has one.
    void add(const CachedContent** holder, unsigned int start) {
        if (count_ == parts_.size()) keepEach();
        parts_[count_++] = {holder, start, out_.data_len - start, out_.isSecure()};
    }
    /// A cached part was copied in.
    void reused() noexcept { afresh_ = false; }
    /// The octets from `start` on moved up by `by`. The parts are listed as they were complete, so those that lie
    /// there are the last.
    void moved(unsigned int start, unsigned int by) noexcept {
        for (unsigned int i = count_; i > 0 && parts_[i - 1].start >= start; --i) parts_[i - 1].start += by;
    }
    /// The octets from `start` on were dropped.
    void dropped(unsigned int start) noexcept {
        while (count_ > 0 && parts_[count_ - 1].start >= start) --count_;
    }
    /// Gives every part its place, once the outermost composite, the last part, is complete from `first` on.
    void keepAll(unsigned int first) {
        if (count_ == 0) return;
        const zov::Bytes content = out_.bytes().subspan(first);
        if (afresh_ && !out_.isSecure() && content.size() <= kLargestCachedContent) {
            keep(content, first, std::span(parts_.data(), count_));
        } else {
            keepEach();
        }
    }

private:
    // Enough for most certificates. They stay on the stack, away from the heap where its octets would be copied: a
    // write of more parts gives those that it has so far a block each.
    static constexpr std::size_t kParts = 40;

    // The innermost write under way on this thread. Of the default model, so that the library may be loaded at any
    // time: the initial-exec model would spare about 0.2% of a validation, but may make a late dlopen fail.
    static thread_local SharedWrite* current;

    void keepEach() {
        for (const Part& part : std::span(parts_.data(), count_)) {
            if (!part.secure && part.length <= kLargestCachedContent) {
                keep(out_.bytes().subspan(part.start, part.length), part.start, {&part, 1});
            }
        }
        count_ = 0;
        afresh_ = false;
    }

    const ZOVASNBuffer& out_;
    SharedWrite* const outer_;
    std::array<Part, kParts> parts_;
    unsigned int count_ = 0;
    bool afresh_ = true;  // No part came from a cache, and none has a block of its own.
};

thread_local SharedWrite* SharedWrite::current = nullptr;

}  // namespace

bool zov::isInsideWrite(const ZOVASNBuffer& out) noexcept { return SharedWrite::into(out) != nullptr; }

namespace {

// Content is encoded in place behind a single length octet, and moved up if its length turns out to need more.
void completeLength(ZOVASNBuffer& out, unsigned int contentStart) {
    const unsigned int length = out.data_len - contentStart;
    const zov::DerHeader octets(length);
    if (const auto more = static_cast<unsigned int>(octets.size() - 1)) {
        out.appendUninitialized(more);
        std::memmove(out.data + contentStart + more, out.data + contentStart, length);
        if (SharedWrite* const write = SharedWrite::into(out)) write->moved(contentStart, more);
    }
    octets.store(out.data + contentStart - 1);
}

// A failed write leaves nothing behind.
void truncateTo(ZOVASNBuffer& out, unsigned int start) {
    out.truncate(start);
    if (SharedWrite* const write = SharedWrite::into(out)) write->dropped(start);
}

void moveCursor(ZOVASNCBuffer& view, zov::Bytes to) {
    view.data = const_cast<unsigned char*>(to.data());
    view.data_len = static_cast<unsigned int>(to.size());
}

}  // namespace

void ZOVASNObject::releaseCache(const CachedContent* place) noexcept { release(place); }
ZOVASNPrimitive::~ZOVASNPrimitive() = default;

bool ZOVASNObject::isSameClass(const ZOVASNObject& other) { return other.getRTTI() == &ZOVASNObject::isSameClass; }
ZOVASNObject::RTTI ZOVASNObject::getRTTI() const { return &ZOVASNObject::isSameClass; }

// Flags

bool ZOVASNObject::encoding_primitive_permitted() const { return primitivePermitted_; }
bool ZOVASNObject::encoding_constructed_permitted() const { return constructedPermitted_; }
bool ZOVASNObject::encoding_indefinite_permitted() const { return indefinitePermitted_; }
void ZOVASNObject::set_constructed(bool constructed) { constructed_ = constructed; }
bool ZOVASNObject::is_constructed() const { return constructed_; }
void ZOVASNObject::set_indefinite_length(bool indefinite) { indefinite_ = indefinite; }
bool ZOVASNObject::is_indefinite_length() const { return indefinite_; }
bool ZOVASNObject::is_polymorphic() const { return false; }
bool ZOVASNObject::should_generate_constructed() const { return generateConstructed_; }
bool ZOVASNObject::is_optional() const { return optional_; }
bool ZOVASNObject::is_defaultable() const { return ownDefault() != nullptr; }
bool ZOVASNObject::is_encoding_valid() const { return encodingValid_; }
bool ZOVASNObject::is_present() const { return present_; }
bool ZOVASNObject::is_valid(bool) const { return is_present() || is_defaultable() || is_optional(); }
bool ZOVASNObject::check_type(unsigned int tag, int tagClass) const { return tag == tag_ && tagClass == get_class(); }
bool ZOVASNObject::check_encode_flags() const { return true; }

bool ZOVASNObject::check_encode_flags(bool expected) const {
    return is_encoding_valid() == expected && check_encode_flags();
}

void ZOVASNObject::storeOtherClass(int tagClass) noexcept { rare().tagClass = tagClass; }

void ZOVASNObject::set_class(int tagClass) {
    storeClass(tagClass);
    invalidate_encoding();
}

void ZOVASNObject::set_tag(unsigned int tag) {
    tag_ = tag;
    invalidate_encoding();
}

int ZOVASNObject::set_optional(bool optional) {
    optional_ = optional;
    invalidate_encoding();
    return 0;
}

void ZOVASNObject::set_generate_constructed(bool constructed) {
    generateConstructed_ = constructed;
    invalidate_encoding();
}

void ZOVASNObject::set_bug56mode(bool on) {
    if (bug56_ == on) return;
    bug56_ = on;
    invalidate_encoding();
}

// A cached encoding above a secure object would reach the output without making it secure.
void ZOVASNObject::set_secure(ZOVASNSecurityType security) {
    if (get_security() == security) return;
    secure_ = security == ASN_SECURE;
    invalidate_encoding();
}

void ZOVASNObject::noteHook() noexcept {
    for (ZOVASNObject* object = this; object; object = object->parent_) object->hookRan_ = true;
}

void ZOVASNObject::runPreread(ZOVASNCBuffer& in) {
    noteHook();
    rare_->before(this, in);
}

void ZOVASNObject::runPostread(ZOVASNCBuffer& in, int status) {
    noteHook();
    rare_->after(this, in, status);
}

ZOVASNObject::Rare& ZOVASNObject::rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

int ZOVASNObject::set_preread(PreRead hook) {
    rare().before = hook;
    return 0;
}

int ZOVASNObject::set_postread(PostRead hook) {
    rare().after = hook;
    return 0;
}

int ZOVASNObject::get_child_count() const {
    ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE, "ZOVASNObject::get_child_count() invoked on non-composite object");
}

// Presence

void ZOVASNObject::set_parent(ZOVASNObject* parent) noexcept { linkParent(parent); }

void ZOVASNObject::check_valid(bool) {}

void ZOVASNObject::invalidate_encoding() const {
    for (const ZOVASNObject* object = this; object && !object->batching_; object = object->parent_) {
        object->encodingValid_ = false;
        object->unchangedSinceRead_ = false;
        object->intactWhileEncoding_ = false;
    }
}

void ZOVASNObject::invalidate_value(ZOVASNInvalidateType kind) { dropValue(kind); }

void ZOVASNObject::set_value_valid() { becomePresent(); }

int ZOVASNObject::emptyi() { return 0; }
int ZOVASNObject::normalize() { return 0; }

int ZOVASNObject::empty() {
    emptyi();
    invalidate_value(ASN_INVALIDATE_ALL);
    check_valid(false);
    return 0;
}

// DEFAULT values

ZOVASNObject* ZOVASNObject::get_default_value() const { return ownDefault(); }

void ZOVASNObject::set_default_value(ZOVASNObject* value) {
    invalidate_encoding();
    if (value == ownDefault()) return;
    rare().defaultValue.reset(value);
    if (value) value->set_parent(this);
}

bool ZOVASNObject::is_default_value() const {
    if (!is_defaultable()) return false;
    if (!is_present()) return true;
    ZOVASNBuffer both;
    if (get_encoding(both) != 0) return false;
    const unsigned int own = both.data_len;
    if (get_default_value()->get_encoding(both) != 0) return false;
    return zov::asText(both.bytes().first(own)) == zov::asText(both.bytes().subspan(own));
}

// Reading

// Everything that follows the identifier octets. The length octets are read from `rest`, the range past the identifier;
// the view moves to the content as its decode_value begins. Every element passes through here, so it is part of read().
// The flags that it sets were cleared as read() began, but a hook or an override called since may have set them, so an
// element that it reads stores each of them all the same; one that it refuses keeps what the hook left.
[[gnu::always_inline]] inline int ZOVASNObject::readElement(ZOVASNCBuffer& in, zov::Bytes rest) {
    if (constructed_) {
        if (!encoding_constructed_permitted()) return ASN_MUST_BE_PRIMITIVE;
    } else if (!encoding_primitive_permitted()) {
        return ASN_MUST_BE_CONSTRUCTED;
    }

    // The short form, which most elements have, is the one that write() gives for lengths below 128, and is read
    // first; of a long form, only the shortest is. The indefinite form is told by its flag. The octets are read from
    // the local range before any flag is stored, which would make the compiler read them again.
    const std::size_t left = rest.size();
    if (left != 0 && rest[0] < 0x80) [[likely]] {
        const unsigned int length = rest[0];
        indefinite_ = false;
        if (length >= left) return ASN_NO_MORE_DATA;
        moveCursor(in, rest.subspan(1));
        return decode_value(in, length);
    }
    zov::BerLength length;
    ZOV_RETURN_IF_ERROR(zov::readBerLength(rest, length));
    const std::size_t octets = left - rest.size() - 1;
    if (!length.definite || !zov::isShortestLongForm(length.value, octets)) writesOtherwise_ = true;
    indefinite_ = !length.definite;
    if (indefinite_ && !encoding_indefinite_permitted()) return ASN_INDEFINITE_NOT_ALLOWED;
    if (length.value > rest.size()) return ASN_NO_MORE_DATA;

    moveCursor(in, rest);
    ZOV_RETURN_IF_ERROR(decode_value(in, length.value));
    if (length.definite) return 0;
    if (!ZOVASNCBuffer::check_EOC(in)) return ASN_INVALID_ENCODING;
    in.advance(2);
    return 0;
}

int ZOVASNObject::read(ZOVASNCBuffer& in) { return readObject(in, true); }

int ZOVASNObject::readObject(ZOVASNCBuffer& in, bool callHooks) {
    const zov::Bytes start = in.bytes();
    // Elements that a decode has just made hold nothing, and their parent is not listening, so there is nothing to
    // invalidate; the presence is settled below either way.
    const bool parentListens = parent_ && !parent_->batching_;
    // A present object is touched as well, so touched_ covers both.
    if (touched_ || encodingValid_ || parentListens) invalidate_value(ASN_INVALIDATE_ALL);
    clearReadMarks();
    // Rare first: most objects have none, and most reads call the hooks.
    if (rare_ && callHooks) call_preread(in);

    zov::Bytes rest = in.bytes();
    zov::BerIdentifier id;
    // write_type writes a tag number below 31 in one octet, and the certificates have no other.
    int status = zov::readBerIdentifier(rest, id, [this] { writesOtherwise_ = true; });
    if (status == 0 && !check_type(id.tag, id.tagClass)) status = ASN_WRONG_TYPE;
    if (status != 0) [[unlikely]]
        return refuseElement(in, start, status, callHooks);

    if (id.tag != tag_) [[unlikely]]
        set_tag(id.tag);
    // One of the four classes, which a class kept in Rare is not.
    if (classInRare_ || id.tagClass != static_cast<int>(class_)) [[unlikely]]
        set_class(id.tagClass);
    constructed_ = id.constructed;
    // read() has made the object absent and settles its presence below, so the bookkeeping that a decode_value does
    // as a setter would only be done twice.
    decoding_ = true;
    {
        // A decode_value of a derived class may throw.
        struct Done {
            ZOVASNObject& object;
            ~Done() { object.decoding_ = false; }
        } done{*this};
        status = readElement(in, rest);
    }
    if (status != 0) [[unlikely]]
        return failElement(in, start, status, callHooks);
    if (!present_ || parentListens) {
        // Not through set_value_valid: an override of it hears of a value that is read once, from the decode_value
        // that sets it as any setter does. A leaf's decode has made it present already, and then only a parent that
        // listens has yet to hear of it.
        becomePresent();
    }
    // Before this element's own hook, whose changes are reported as any other's. Two ends rather than a copy of the
    // flags, which costs a shift and a mask each on every element.
    if (!present_ || hookRan_) [[unlikely]] {
        unchangedSinceRead_ = false;
        return rare_ && callHooks ? call_postread(in, 0) : 0;
    }
    unchangedSinceRead_ = true;
    return rare_ && callHooks ? call_postread(in, 0) : 0;
}

// An element that is not this object's, or no element at all: an OPTIONAL or DEFAULT object is then absent with status
// 0. read() made the object absent as it began.
int ZOVASNObject::refuseElement(ZOVASNCBuffer& in, zov::Bytes start, int status, bool callHooks) {
    emptyi();  // Elements from an earlier decode must not outlive it.
    moveCursor(in, start);
    const int result = is_optional() || is_defaultable() ? 0 : status;
    return callHooks ? call_postread(in, result) : result;
}

// The element is this object's, but its octets are not a value of it.
[[gnu::cold]] int ZOVASNObject::failElement(ZOVASNCBuffer& in, zov::Bytes start, int status, bool callHooks) {
    invalidate_value(ASN_INVALIDATE_ALL);
    moveCursor(in, start);
    unchangedSinceRead_ = false;
    return callHooks ? call_postread(in, status) : status;
}

// Writing what was read

// What write() would do with a tree as its read left it, beside what each read found in its own octets: it writes
// every element in the form that the object's class gives, so a segmented string or a CHOICE's ANY in another form is
// written otherwise, as is an indefinite length; it writes a present object that equals a DEFAULT held as an object
// only in bug56 mode, and one that counts as present without having been read, as a NULL does; it sorts the elements
// of a SET OF by tag number, and some classes leave out an OPTIONAL list that is empty. A preencode hook may change
// anything, and a secret makes the buffer secure. Of a composite, each child is judged in turn. Asked where a write
// would otherwise put the same tree together afresh, so it costs a walk of the tree where that costs an encoding.
bool ZOVASNObject::writesWhatWasRead() const {
    // The whole answer for a leaf or for an absent object, and a composite's own part of it. Most of a tree is leaves,
    // which their parent's loop asks this of in place rather than by a call each.
    const auto ownPart = [](const ZOVASNObject& object) {
        if (!object.present_) return !object.is_present();
        if (object.writesOtherwise_ || object.secure_ || object.indefinite_ ||
            object.constructed_ != object.should_generate_constructed()) {
            return false;
        }
        // The mark above such a child survives its octets being handed out for writing; its own does not.
        if (object.parentTakesOctetsAsTheyStand_ && !object.unchangedSinceRead_) return false;
        return !object.rare_ || (!object.rare_->defaultValue && !object.rare_->anyPreencode);
    };
    if (!ownPart(*this)) return false;
    if (!composite_ || !present_) return true;
    const auto children = static_cast<const ZOVASNComposite*>(this)->children();
    if (ownsElements_ && (children.empty() ? optional_ : !std::ranges::is_sorted(children, {}, &ZOVASNObject::tag_))) {
        return false;
    }
    return std::ranges::all_of(children, [&](const ZOVASNObject* child) {
        return child->composite_ ? child->writesWhatWasRead() : ownPart(*child);
    });
}

// Writing

// Leaves are written straight from their value. Secrets are never cached, so that they exist in one place only.
int ZOVASNObject::appendContent(ZOVASNBuffer& out) const {
    if (!composite_) return encodeContent(out);
    const auto& list = static_cast<const ZOVASNComposite&>(*this);
    SharedWrite* const outer = SharedWrite::into(out);
    if (encodingValid_ && list.cache_) {
        if (outer) outer->reused();
        return out.append(cachedContent(list.cache_));
    }
    if (!outer) return encodeOutermost(out);
    const unsigned int start = out.data_len;
    ZOV_RETURN_IF_ERROR(encodeContent(out));
    // Until the outermost composite gives it a place, it has no cache.
    release(std::exchange(list.cache_, nullptr));
    if (encodingValid_) outer->add(&list.cache_, start);
    return 0;
}

// A hook that runs inside the write, an ANY's preencode or any hook that it sets off, may change what the write has
// already put out. Those octets then stand for no state of the tree, so they are never kept as its encoding: the
// content is current only if no invalidation reached this object while it was being put together. A write of the
// same object from within its own leaves the outer one knowing what happened before the inner one began.
int ZOVASNObject::encodeContent(ZOVASNBuffer& out) const {
    if (secure_) out.security = ASN_SECURE;
    const unsigned int start = out.data_len;
    const bool intactBefore = intactWhileEncoding_;
    intactWhileEncoding_ = true;
    const int status = is_present() ? encode_value(out) : get_default_value()->get_encoding(out);
    const bool intact = intactWhileEncoding_;
    intactWhileEncoding_ = intact && intactBefore;
    if (status != 0) {
        truncateTo(out, start);
        return status;
    }
    encodingValid_ = intact;
    return 0;
}

// Not inlined, so that the list of parts is on the stack once, not in the frame of every level inside.
[[gnu::noinline]] int ZOVASNObject::encodeOutermost(ZOVASNBuffer& out) const {
    const auto& list = static_cast<const ZOVASNComposite&>(*this);
    SharedWrite write(out);
    const unsigned int start = out.data_len;
    ZOV_RETURN_IF_ERROR(encodeContent(out));
    release(std::exchange(list.cache_, nullptr));
    if (encodingValid_) write.add(&list.cache_, start);
    write.keepAll(start);
    return 0;
}

int ZOVASNObject::get_encoding(ZOVASNBuffer& out) const {
    return is_present() || is_defaultable() ? appendContent(out) : ASN_VALUE_NOT_SET;
}

int ZOVASNObject::get_encoding() const {
    if (!is_present() && !is_defaultable()) return ASN_VALUE_NOT_SET;
    if (encodingValid_) return 0;
    ZOVASNBuffer content;
    return appendContent(content);
}

int ZOVASNObject::write_type(ZOVASNBuffer& out) const {
    // A class other than the four is written as universal.
    const unsigned int classBits = classInRare_ ? 0 : class_ << 6;
    const unsigned int leading = classBits | (should_generate_constructed() ? 0x20 : 0);
    if (tag_ < 0x1F) return out.append(static_cast<unsigned char>(leading | tag_));

    out.append(static_cast<unsigned char>(leading | 0x1F));
    for (unsigned int shift = (std::bit_width(tag_) - 1) / 7 * 7; shift > 0; shift -= 7) {
        out.append(static_cast<unsigned char>(0x80 | tag_ >> shift));
    }
    return out.append(static_cast<unsigned char>(tag_ & 0x7F));
}

int ZOVASNObject::write_length(ZOVASNBuffer& out) const {
    if (!is_encoding_valid()) return ASN_INVALID_ENCODING;
    ZOVASNBuffer content;
    ZOV_RETURN_IF_ERROR(get_encoding(content));
    zov::DerHeader(content.data_len).appendTo(out);
    return 0;
}

int ZOVASNObject::write(ZOVASNBuffer& out) const {
    if (!is_present()) return is_optional() || is_defaultable() ? 0 : ASN_VALUE_NOT_SET;
    if (!bug56_ && is_defaultable() && is_default_value()) return 0;

    const zov::CachedContent* const cache = composite_ ? static_cast<const ZOVASNComposite*>(this)->cache_ : nullptr;
    if (encodingValid_ && cache) {
        if (SharedWrite* const outer = SharedWrite::into(out)) outer->reused();
        const zov::Bytes content = cachedContent(cache);
        // Room for the whole element first, so that a buffer that starts empty, as most do here, grows only once.
        out.reserve(zov::kLongestHeader + content.size());
        write_type(out);
        zov::DerHeader(content.size()).appendTo(out);
        return out.append(content);
    }
    const unsigned int start = out.data_len;
    write_type(out);
    out.appendUninitialized(1);
    const unsigned int contentStart = out.data_len;
    if (const int status = appendContent(out)) {
        truncateTo(out, start);
        return status;
    }
    completeLength(out, contentStart);
    return 0;
}
