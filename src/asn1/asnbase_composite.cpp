// The list of children, and the presence that follows from it.
#include <zov/asn1/asnconstructed.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/asnbase_batch.h"

#include <algorithm>

// Every element of a decoded tree is one of these, so a field more is paid for many times over; the flags word of the
// base has room for five more.
static_assert(sizeof(ZOVASNObject) == 32 && sizeof(ZOVASNComposite) == 96);

namespace {

// Where a list may not be empty, only read() leaves it so.
bool isPresentWithoutChildren(const ZOVASNComposite& list) { return list.children().empty() && list.is_present(); }

}  // namespace

// Children

// Every schema object and every element of a list comes here, nearly always to find that there is space; a call would
// cost more than the check.
[[gnu::always_inline]] inline void ZOVASNComposite::reserve(unsigned int more) {
    if (more <= capacity_ - count_) return;
    const unsigned int capacity = std::max(ZOVASNCBuffer::checkedLength(0UL + count_ + more), 2 * count_);
    auto* const larger = new ZOVASNObject*[capacity];
    std::copy_n(children_, count_, larger);
    if (childrenOnHeap_) delete[] children_;
    children_ = larger;
    capacity_ = capacity;
    childrenOnHeap_ = true;
}

// The component list is the subclass's member, which ends before this composite does; the destructor then only frees a
// list on the heap, and reads nothing from the component list.
void ZOVASNComposite::useComponentList(ZOVASNObject** list, unsigned int size) noexcept {
    if (count_ != 0 || size <= capacity_) return;
    if (childrenOnHeap_) delete[] children_;
    children_ = list;
    capacity_ = size;
    childrenOnHeap_ = false;
}

ZOVASNComposite::ZOVASNComposite(unsigned int capacity, ZOVASNSecurityType security) : ZOVASNComposite(security) {
    reserve(capacity);
}

// There is space, so nothing here fails. Every component of every schema object comes through here as it is made, so it
// is inlined into its callers.
[[gnu::always_inline]] inline void ZOVASNComposite::adopt(ZOVASNObject* child, unsigned int index) {
    if (index != count_) std::copy_backward(children_ + index, children_ + count_, children_ + count_ + 1);
    children_[index] = child;
    ++count_;
    child->linkTo(*this);
    if (secure_) child->set_secure(ASN_SECURE);
    if (!child->present_) lastInvalid_ = index;
}

int ZOVASNComposite::register_child(ZOVASNObject* child) {
    reserve(1);
    adopt(child, count_);
    invalidate_encoding();
    if (!child->deferParentCheck_) check_valid(false);
    return 0;
}

int ZOVASNComposite::register_child_before(ZOVASNObject* child) {
    reserve(1);
    adopt(child, 0);
    invalidate_encoding();
    check_valid(false);
    return 0;
}

// The components are appended under one reservation and one check of the parent, not one each.
[[gnu::always_inline]] inline void ZOVASNComposite::adoptAll(std::initializer_list<ZOVASNObject*> children) {
    reserve(static_cast<unsigned int>(children.size()));
    for (ZOVASNObject* child : children) adopt(child, count_);
}

void ZOVASNComposite::registerAll(std::initializer_list<ZOVASNObject*> children) {
    adoptAll(children);
    invalidate_encoding();
    check_valid(false);
}

// is_valid(false) of an absent member, as its class answers it: ZOVASNObject's from the flags, and a tagging wrapper's
// from its value, wrapped(), which is the one child that it registered. An EXPLICIT wrapper is present by its own flag,
// which is clear here; an IMPLICIT one by its value's. Every absent member of every schema object is asked, so it is
// inlined into registerMembers.
[[gnu::always_inline]] inline bool ZOVASNComposite::isValidMember(const ZOVASNObject& member, zov::ValidityFrom from) {
    if (from == zov::ValidityFrom::ownFlags) return member.optional_ || member.ownDefault();
    if (from == zov::ValidityFrom::call) return member.is_valid(false);
    const auto& wrapper = static_cast<const ZOVASNComposite&>(member);
    if (wrapper.count_ != 1) return member.is_valid(false);
    const ZOVASNObject& value = *wrapper.children_[0];
    return (from == zov::ValidityFrom::implicitValue && value.present_) || value.optional_ || value.ownDefault();
}

// Every constructor of the library's schema classes comes here. A composite that is being built has no parent, no
// encoding and no value yet, so the calls of registerAll would only clear its own encoding flags and, if every member
// is valid, make it present: check_valid(false) as ZOVASNComposite has it, whose search would ask each absent member
// is_valid(false), and set_value_valid as ZOVASNObject has it. Anything else, such as a parent already, a second
// registration or a composite that may not be empty, takes registerAll.
void ZOVASNComposite::registerMembers(std::initializer_list<ZOVASNObject*> members, const zov::ValidityFrom* from) {
    if (parent_ || present_ || batching_ || decoding_ || ownsElements_ || count_ != 0 || !emptyPermitted_) {
        return registerAll(members);
    }
    adoptAll(members);
    encodingValid_ = unchangedSinceRead_ = intactWhileEncoding_ = false;
    if (absentChildren_ != 0) {
        for (unsigned int index = 0; index < count_; ++index) {
            const ZOVASNObject& member = *children_[index];
            if (member.present_) continue;
            if (!isValidMember(member, from[index])) {
                lastInvalid_ = index;
                return;
            }
        }
    }
    present_ = touched_ = true;
}

int ZOVASNComposite::get_child_count() const { return static_cast<int>(count_); }

int ZOVASNComposite::emptyi() {
    for (ZOVASNObject* child : children()) ZOV_RETURN_IF_ERROR(child->emptyi());
    return 0;
}

int ZOVASNComposite::normalize() {
    for (ZOVASNObject* child : children()) ZOV_RETURN_IF_ERROR(child->normalize());
    return 0;
}

void ZOVASNComposite::set_bug56mode(bool on) {
    for (ZOVASNObject* child : children()) child->set_bug56mode(on);
}

// Presence

bool ZOVASNComposite::get_empty_permitted() { return emptyPermitted_; }

int ZOVASNComposite::set_empty_permitted(bool permitted) {
    emptyPermitted_ = permitted;
    check_valid(false);
    return 0;
}

// Changing an element empties it first, so that one is asked before any search; and the search resumes where it last
// stopped. Together they keep the filling and refilling of a long list linear, in any order. Every schema object's
// constructor comes here through check_valid, its one caller, so it is inlined there.
[[gnu::always_inline]] inline bool ZOVASNComposite::childrenAreValid(bool deep) {
    if (!deep && absentChildren_ == 0) return true;
    if (!deep && lastEmptied_ && !lastEmptied_->present_ && !lastEmptied_->is_valid(false)) return false;
    unsigned int index = deep ? 0 : lastInvalid_;
    for (unsigned int left = count_; left > 0; --left, ++index) {
        if (index >= count_) index = 0;
        const ZOVASNObject& child = *children_[index];
        if ((deep || !child.present_) && !child.is_valid(deep)) {
            lastInvalid_ = index;
            return false;
        }
    }
    return true;
}

bool ZOVASNComposite::is_left_out() const { return !touched_ && (is_optional() || is_defaultable()); }

void ZOVASNComposite::check_valid(bool deep) {
    // Adding an empty list that the input lacked, or dropping one that it had, would change signed bytes.
    if (deep && (is_left_out() || isPresentWithoutChildren(*this))) return;

    const auto hasValue = [](const ZOVASNObject* child) { return child->is_present() || child->is_defaultable(); };
    if (!childrenAreValid(deep)) {
        if (present_) invalidate_value(ASN_INVALIDATE_THIS_ONLY);
    } else if (!emptyPermitted_ && std::none_of(children_, children_ + count_, hasValue)) {
        invalidate_value(ASN_INVALIDATE_THIS_ONLY);
    } else if (!present_ || !is_present()) {
        set_value_valid();
    }
}

bool ZOVASNComposite::is_valid(bool recheck) const {
    if (recheck && !is_left_out() && !isPresentWithoutChildren(*this)) {
        for (ZOVASNObject* child : children()) child->check_valid(true);
        const_cast<ZOVASNComposite*>(this)->check_valid(false);
    }
    return ZOVASNObject::is_valid(false);
}

// read() starts with this at every level; skipping what is untouched keeps that from growing with the depth. A
// child that has no value, no cached encoding and nothing below it that had one has nothing to lose either, and most
// components of a fresh schema object are such children: only a DEFAULT that is kept as an object touches one, not a
// boolean or one-octet number, which is kept as a value.
void ZOVASNComposite::invalidate_value(ZOVASNInvalidateType kind) {
    if (kind != ASN_INVALIDATE_THIS_ONLY && touched_ && count_ != 0) {
        const Batch batch(*this);
        for (ZOVASNObject* child : children()) {
            // A present child is touched as well (touched_ counts the object itself), so one test covers both.
            if (child->touched_ || child->encodingValid_) {
                child->invalidate_value(ASN_INVALIDATE_FROM_PARENT);
            }
        }
    }
    dropValue(kind == ASN_INVALIDATE_THIS_ONLY ? kind : ASN_INVALIDATE_ALL);
}

bool ZOVASNComposite::check_encode_flags() const {
    if (!encodingValid_) return true;
    return std::all_of(children_, children_ + count_, [](const ZOVASNObject* child) {
        return (child->is_optional() && !child->is_present()) || child->check_encode_flags(true);
    });
}

// The elements of SEQUENCE OF and SET OF

// A room whose list still holds the element in it ends before the list, as a member of a class that derives from
// the list: the list's elements end here, all together, so that the list has none left to end.
zov::ElementRoom::~ElementRoom() {
    if (occupant_) list_->destroy_elements(this);
}

// A malloc and a free are each about as much work as reading a short element, and most collections hold one.
[[gnu::always_inline]] inline ZOVASNObject* ZOVASNComposite::makeElement(ElementFactory create,
                                                                         zov::ElementRoom* room) {
    zov::ElementRoom* const free = room && !room->occupant_ ? room : nullptr;
    ZOVASNObject* const element = create(get_security(), free);
    if (free) free->occupant_ = element;
    return element;
}

void ZOVASNComposite::dropElement(const ZOVASNObject* element, zov::ElementRoom* room) noexcept {
    if (room && element == room->occupant_) {
        element->~ZOVASNObject();
        room->occupant_ = nullptr;
    } else {
        delete element;
    }
}

int ZOVASNComposite::decode_elements(ZOVASNCBuffer& in, unsigned int length, ElementFactory create,
                                     zov::ElementRoom* room) {
    ownsElements_ = true;
    return decode_content(in, length, [&](ZOVASNCBuffer& content) -> int {
        emptyi();
        while (!at_end_of_content(content)) {
            reserve(1);
            std::unique_ptr<ZOVASNObject, ElementEnd> element(makeElement(create, room), ElementEnd{room});
            const unsigned int before = content.data_len;
            ZOV_RETURN_IF_ERROR(element->read(content));
            if (content.data_len >= before) return ASN_INVALID_ENCODING;  // It would take the same bytes for ever.
            adopt(element.release(), count_);
        }
        return 0;
    });
}

ZOVASNObject* ZOVASNComposite::add_element(ElementFactory create, zov::ElementRoom* room, bool atFront) {
    ownsElements_ = true;
    std::unique_ptr<ZOVASNObject, ElementEnd> element(makeElement(create, room), ElementEnd{room});
    const int status = atFront ? register_child_before(element.get()) : register_child(element.get());
    return status == 0 ? element.release() : nullptr;
}

int ZOVASNComposite::delete_element(unsigned int index, zov::ElementRoom* room) {
    if (index >= count_) return ASN_INVALID_PARAMETER;
    const std::unique_ptr<ZOVASNObject, ElementEnd> element(children_[index], ElementEnd{room});
    if (!element->present_) --absentChildren_;
    lastEmptied_ = nullptr;
    std::copy(children_ + index + 1, children_ + count_, children_ + index);
    --count_;
    invalidate_encoding();
    check_valid(false);
    return 0;
}

int ZOVASNComposite::deleteAllElements(zov::ElementRoom* room) {
    destroy_elements(room);
    invalidate_encoding();
    if (present_ && !emptyPermitted_) invalidate_value(ASN_INVALIDATE_THIS_ONLY);
    return 0;
}

void ZOVASNComposite::destroy_elements(zov::ElementRoom* room) noexcept {
    for (const ZOVASNObject* element : children()) {
        if (!element->present_) --absentChildren_;
        dropElement(element, room);
    }
    count_ = 0;
    lastEmptied_ = nullptr;
}

// Texts

int ZOVASNComposite::display(ZOVASNBuffer& out) const {
    if (!is_present()) return ZOVASNObject::display(out);
    out.append("COMPOSITE-OBJECT(tag=");
    out.append_int(tag_);
    out.append(", class=");
    out.append_int(get_class());
    out.append(") {");
    int result = 0;
    for (unsigned int i = 0; i < count_; ++i) {
        if (i != 0) out.append(", ");
        if (const int status = children_[i]->display(out)) {
            out.append("< !!! error:");
            out.append_int(status);
            out.append(">");
            result = status;
        }
    }
    out.append("}");
    return result;
}

int ZOVASNComposite::display_state_flags(ZOVASNBuffer& out, int indent) const {
    ZOVASNObject::display_state_flags(out, indent);
    for (const ZOVASNObject* child : children()) child->display_state_flags(out, indent + 2);
    return 0;
}
