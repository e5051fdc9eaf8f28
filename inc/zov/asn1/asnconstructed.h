// The ASN.1 objects that hold others: SEQUENCE, SET, CHOICE and ANY (X.690, 8.9 to 8.15).
#pragma once

#include <zov/asn1/asnbase.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>

class ZOVASNComposite;

namespace zov {

/// Whether objects of class T answer is_present, is_optional, is_defaultable, is_valid(false) and is_constructed from
/// the flags that ZOVASNObject keeps, because no class from there to T overrides them. Code that knows an object to be
/// of class T exactly, such as a wrapper of the member that it holds, may then read the flags and spare the calls.
template <class T>
inline constexpr bool kAnswersFromFlags = requires {
    requires std::same_as<decltype(&T::is_present), bool (ZOVASNObject::*)() const>;
    requires std::same_as<decltype(&T::is_optional), bool (ZOVASNObject::*)() const>;
    requires std::same_as<decltype(&T::is_defaultable), bool (ZOVASNObject::*)() const>;
    requires std::same_as<decltype(&T::is_constructed), bool (ZOVASNObject::*)() const>;
    requires std::same_as<decltype(&T::is_valid), bool (ZOVASNObject::*)(bool) const> ||
        std::same_as<decltype(&T::is_valid), bool (ZOVASNComposite::*)(bool) const>;
};

/// How ZOVASNComposite::register_members tells whether an absent member of class T is valid: by asking it, from its
/// own flags (kAnswersFromFlags), or, for a tagging wrapper of a value whose class answers from its flags, from the
/// value's: OPTIONAL, DEFAULT, and for an IMPLICIT one the value's presence, which stands for the wrapper's.
/// asntemplates.h gives the wrappers theirs.
enum class ValidityFrom : std::uint8_t { call, ownFlags, explicitValue, implicitValue };
template <class T>
inline constexpr ValidityFrom kValidityFrom = kAnswersFromFlags<T> ? ValidityFrom::ownFlags : ValidityFrom::call;

template <class T, class Base>
class Collection;
template <class T>
class ElementRoomFor;

/// Room for one element of a collection inside the object that holds the collection. Where a list nearly always has
/// one element, as an RDN has one AVA, that element then shares the allocation of its holder. See ElementRoomFor.
///
/// The room and its list end with the object that holds both, in either order, and whichever ends first ends the
/// element in the room: the list as it destroys its elements, or else the room, which then destroys the list's
/// elements. So the holder may declare the two in any order, or derive from the list, and needs no destructor for them.
class ZOV_API ElementRoom {
public:
    ElementRoom(const ElementRoom&) = delete;
    ElementRoom& operator=(const ElementRoom&) = delete;

protected:
    ElementRoom() noexcept = default;
    ~ElementRoom();

private:
    friend class ::ZOVASNComposite;

    ZOVASNComposite* list_ = nullptr;   // Whose element lives here, if any.
    ZOVASNObject* occupant_ = nullptr;  // That element.
};

}  // namespace zov

/// An ordered list of children, which it does not own.
///
/// It is present when every child is valid and either one of them has a value or it may be empty. That is worked out
/// again whenever a child changes. A schema class has its components as members and registers them:
///
///     register_children(extnID, optional(with_default(critical, false)), extnValue);
class ZOV_API ZOVASNComposite : public ZOVASNObject {
public:
    explicit ZOVASNComposite(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNObject(security) {
        composite_ = constructed_ = generateConstructed_ = emptyPermitted_ = true;
        permit_encodings(false, true, true);
    }
    /// With space for `capacity` children.
    ZOVASNComposite(unsigned int capacity, ZOVASNSecurityType security);
    ~ZOVASNComposite() override {
        if (cache_) releaseCache(cache_);
        if (childrenOnHeap_) delete[] children_;
    }

    /// A deep recheck leaves alone an OPTIONAL part that was not in the input and has not been set since.
    void check_valid(bool deep) override;
    void invalidate_value(ZOVASNInvalidateType kind) override;
    int emptyi() override;
    int get_child_count() const override;
    int display(ZOVASNBuffer& out) const override;
    int normalize() override;
    bool is_valid(bool recheck = false) const override;
    /// Passed on to the children; the composite's own mode stays.
    void set_bug56mode(bool on) override;
    using ZOVASNObject::check_encode_flags;
    bool check_encode_flags() const override;
    int display_state_flags(ZOVASNBuffer& out, int indent) const override;

    /// Add a child at the end, or at the front. It becomes secure if the composite is; its own children do not.
    virtual int register_child(ZOVASNObject* child);
    virtual int register_child_before(ZOVASNObject* child);
    /// Whether the composite counts as present while no child has a value. At first it does.
    virtual bool get_empty_permitted();
    virtual int set_empty_permitted(bool permitted);

    /// Null beyond the last child. These are the object's own children: a tagging wrapper has just one, its value.
    ZOVASNObject* get_child(unsigned int index) const noexcept { return index < count_ ? children_[index] : nullptr; }
    ZOVASNObject* operator[](unsigned int index) const noexcept { return get_child(index); }
    std::span<ZOVASNObject* const> children() const noexcept { return {children_, count_}; }

    /// As register_child for each in turn, with one allocation at most and one recheck.
    template <class... Children>
    void register_children(Children&... children) {
        registerAll({&children...});
    }

protected:
    /// As register_children, for the constructor of a schema class with more components than a composite holds
    /// inline: they are listed in `list`, an array member of that class, rather than in a block of their own.
    /// Components registered later move the list to the heap.
    template <std::size_t N, class... Children>
    void register_children_inline(ZOVASNObject* (&list)[N], Children&... children) {
        static_assert(N == sizeof...(Children), "the list is for these components");
        useComponentList(list, N);
        registerAll({&children...});
    }
    /// As register_children, for the constructor of `self`, a schema class of its own, whose components are members of
    /// exactly the classes given. While `self` is being built its class answers every virtual call, so where that class
    /// answers check_valid, invalidate_encoding and set_value_valid as ZOVASNComposite and ZOVASNObject do, the
    /// outcome of check_valid(false) is worked out here: from the flags of the members, or of their values, where
    /// their classes answer from them (zov::kValidityFrom), by the call for the others. A class that overrides any of
    /// the three, or a CHOICE, registers as register_children does.
    template <class Self, class... Children>
    void register_members([[maybe_unused]] Self& self, Children&... children) {
        static_assert(std::derived_from<Self, ZOVASNComposite>);
        if constexpr (std::same_as<decltype(&Self::check_valid), void (ZOVASNComposite::*)(bool)> &&
                      std::same_as<decltype(&Self::invalidate_encoding), void (ZOVASNObject::*)() const> &&
                      std::same_as<decltype(&Self::set_value_valid), void (ZOVASNObject::*)()>) {
            // An array, not a C array, so that a class without members compiles as well.
            static constexpr std::array<zov::ValidityFrom, sizeof...(Children)> kFrom{zov::kValidityFrom<Children>...};
            registerMembers({&children...}, kFrom.data());
        } else {
            registerAll({&children...});
        }
    }
    /// Mark a component on its way into register_children.
    template <class T>
    static T& optional(T& component) {
        component.set_optional(true);
        return component;
    }
    template <class T, class... Value>
    static T& with_default(T& component, Value... value) {
        component.set_default_value(value...);
        return component;
    }

    /// What SEQUENCE OF and SET OF share. Their children are elements that they own, made by `create`, or in `room`,
    /// the list's element room if it has one, while that is free.
    /// Makes an element of the list's type: in `room` where one is given, which is then free, else on the heap.
    using ElementFactory = ZOVASNObject* (*)(ZOVASNSecurityType security, zov::ElementRoom* room);
    int decode_elements(ZOVASNCBuffer& in, unsigned int length, ElementFactory create, zov::ElementRoom* room);
    ZOVASNObject* add_element(ElementFactory create, zov::ElementRoom* room, bool atFront);
    int delete_element(unsigned int index, zov::ElementRoom* room);
    int delete_elements(zov::ElementRoom* room) {
        // decode_elements empties the list before its first element. One that is being read and has none yet loses
        // nothing: the read's batch stops the encodings here, and the read settles the presence.
        if (count_ == 0 && decoding_ && batching_) return 0;
        return deleteAllElements(room);
    }
    /// For destructors: tells nobody.
    void destroy_elements(zov::ElementRoom* room) noexcept;
    /// For the constructor of a class that holds both `list` and `room`, which is for the list's own type of element:
    /// each element of `list` that is made while the room is free lives there.
    template <class T, class Base>
    static void use_element_room(zov::Collection<T, Base>& list, zov::ElementRoomFor<T>& room) noexcept {
        list.room_ = &room;
        room.list_ = &list;
    }

    /// The frame of a decode_value: runs `decodeChildren` on a view of the content, rechecks presence once at the
    /// end rather than for each child, and moves `in` past what was read.
    template <class Decode>
    int decode_content(ZOVASNCBuffer& in, unsigned int length, Decode decodeChildren);
    /// Whether such a view has no further element.
    bool at_end_of_content(const ZOVASNCBuffer& content) const noexcept {
        return indefinite_ ? ZOVASNCBuffer::check_EOC(content) : content.data_len == 0;
    }
    /// Whether this is an OPTIONAL or DEFAULT part that has had no value, at any depth, since it was invalidated.
    bool is_left_out() const;
    /// For the tagging wrappers' constructors.
    void init_wrapper(unsigned int tag, int tagClass) noexcept {
        init_type(tag, tagClass);
        emptyPermitted_ = false;
    }
    /// For the same constructors, once `value`, a member of class T, is made: registers it as the one child, as
    /// register_children would.
    ///
    /// Every IMPLICIT and EXPLICIT component of every schema object comes here as it is made, so it is inline and does
    /// only what registering would do for a wrapper that has no parent and no child yet: there is no encoding to drop
    /// and nobody to tell, a touched value marks this object alone, and of check_valid(false) only the
    /// outcome for one child is left. A wrapper may not be empty, so it is present when its value is valid and has a
    /// value of its own or a DEFAULT. `value` is of class T exactly, so T's own answers are asked without the table,
    /// and where T answers from the flags (zov::kAnswersFromFlags), they are read.
    template <class T>
    void wrap_value(T& value) {
        if (parent_ || count_ != 0) {
            register_child(&value);
            return;
        }
        ZOVASNObject& child = value;
        children_[0] = &child;
        count_ = 1;
        child.linkTo(*this);  // lastInvalid_ is 0, the value's index.
        if (secure_) child.set_secure(ASN_SECURE);
        bool hasValue = false;
        if constexpr (zov::kAnswersFromFlags<T>) {
            hasValue = child.present_ || child.ownDefault();
        } else if constexpr (requires {
                                 requires std::same_as<decltype(&T::is_present), bool (ZOVASNObject::*)() const>;
                                 requires std::same_as<decltype(&T::is_defaultable), bool (ZOVASNObject::*)() const>;
                             }) {
            // Only is_valid is T's own, as an ANY's is: it is asked only of a value that is present or has a DEFAULT,
            // and the answers are queries, so asking them in this order gives the same outcome.
            hasValue = (child.present_ || child.ownDefault()) && (child.present_ || value.T::is_valid(false));
        } else if constexpr (requires {
                                 value.T::is_valid(false) && value.T::is_present() && value.T::is_defaultable();
                             }) {
            hasValue =
                (child.present_ || value.T::is_valid(false)) && (value.T::is_present() || value.T::is_defaultable());
        } else {
            // T overrides one of them where its own answer cannot be named from here: through the table.
            hasValue = (child.present_ || child.is_valid(false)) && (child.is_present() || child.is_defaultable());
        }
        // set_value_valid as the wrapper's class answers it while it is being built, ZOVASNObject's, would only make
        // this object present and touched: it has no parent to tell and no encoding to drop.
        if (hasValue) presentFromStart();
    }

private:
    friend class ZOVASNObject;
    friend class zov::ElementRoom;  // Ends the elements if it ends first.
    template <class, class>
    friend class zov::Collection;  // Present from its constructor on (presentFromStart).

    static constexpr unsigned int kInlineChildren = 3;

    void registerAll(std::initializer_list<ZOVASNObject*> children);
    /// set_value_valid for a SEQUENCE, a SET or a tagging wrapper that is being built: it has no parent and no encoding
    /// yet, and its class drops encodings as ZOVASNObject does, so the call would only make it present and touched.
    void presentFromStart() noexcept { present_ = touched_ = true; }
    /// What register_members does once it knows the class of the composite: `from[i]` says how member i answers.
    void registerMembers(std::initializer_list<ZOVASNObject*> members, const zov::ValidityFrom* from);
    void adoptAll(std::initializer_list<ZOVASNObject*> children);
    static bool isValidMember(const ZOVASNObject& member, zov::ValidityFrom from);
    void useComponentList(ZOVASNObject** list, unsigned int size) noexcept;
    /// A new element of a collection, in the room if it is free, and its end.
    ZOVASNObject* makeElement(ElementFactory create, zov::ElementRoom* room);
    static void dropElement(const ZOVASNObject* element, zov::ElementRoom* room) noexcept;
    int deleteAllElements(zov::ElementRoom* room);  // What delete_elements does where there may be something to drop.
    struct ElementEnd {
        zov::ElementRoom* room;
        void operator()(const ZOVASNObject* element) const noexcept { dropElement(element, room); }
    };
    void reserve(unsigned int more);
    void adopt(ZOVASNObject* child, unsigned int index);
    bool childrenAreValid(bool deep);

    // The content octets of the last write, which appendContent and write() reuse while the encoding is valid; see
    // asnbase.cpp. Only a composite keeps them: a leaf is written straight from its value.
    mutable const zov::CachedContent* cache_ = nullptr;
    // Never too low: markPresent and linkTo count the children that are absent, as only a composite's parent
    // asks (childrenAreValid), and the elements' deletion counts down. Spares a long list the scan of its elements.
    unsigned int absentChildren_ = 0;
    unsigned int count_ = 0;
    unsigned int capacity_ = kInlineChildren;
    unsigned int lastInvalid_ = 0;               // Where the search for an invalid child starts.
    const ZOVASNObject* lastEmptied_ = nullptr;  // The element of a collection that last lost its value.
    ZOVASNObject** children_ = inlineChildren_;
    ZOVASNObject* inlineChildren_[kInlineChildren];
};

// Every child that a composite takes is linked here, a registered component, a read element and a wrapper's value
// alike, so these are inline.
inline void ZOVASNObject::markTouched() noexcept {
    touched_ = true;
    for (ZOVASNObject* above = parent_; above && !above->touched_; above = above->parent_) above->touched_ = true;
}

inline void ZOVASNObject::linkTo(ZOVASNComposite& list) noexcept {
    parent_ = &list;
    if (!present_) ++list.absentChildren_;
    if (touched_) markTouched();
}

/// Components in the order of registration. There is no backtracking: an OPTIONAL one takes what it can.
class ZOV_API ZOVASNSequence : public ZOVASNComposite {
public:
    explicit ZOVASNSequence(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNComposite(security) {
        init_type(16);
    }
    ZOVASNSequence(unsigned int capacity, ZOVASNSecurityType security);
    ~ZOVASNSequence() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
};

/// Members that are read in any order and written by ascending tag number.
///
/// This is not the full order of X.690, 10.3 and 11.6: members of one tag number stay as they were registered,
/// because signatures rest on the order in which they were received.
class ZOV_API ZOVASNSorted : public ZOVASNComposite {
public:
    explicit ZOVASNSorted(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNComposite(security) {}
    ZOVASNSorted(unsigned int capacity, ZOVASNSecurityType security);
    ~ZOVASNSorted() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    /// Works out the order of writing; get_child keeps that of registration. ASN_VALUE_NOT_SET if absent.
    virtual int sort_children() const;

private:
    mutable std::unique_ptr<ZOVASNObject*[]> order_;  // Null while the children are in order as they stand.
};

class ZOV_API ZOVASNSet : public ZOVASNSorted {
public:
    explicit ZOVASNSet(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNSorted(security) { init_type(17); }
    ZOVASNSet(unsigned int capacity, ZOVASNSecurityType security);
    ~ZOVASNSet() override;
};

/// One of its children. Reading selects the first that accepts the element; setting a child does not select it.
class ZOV_API ZOVASNChoice : public ZOVASNComposite {
public:
    explicit ZOVASNChoice(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNComposite(security) {}
    ZOVASNChoice(unsigned int capacity, ZOVASNSecurityType security);
    ~ZOVASNChoice() override;

    /// A CHOICE has neither content nor tag of its own: these three throw ASN_WRONG_TYPE.
    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    void set_tag(unsigned int tag) override;

    void check_valid(bool deep) override;
    bool is_polymorphic() const override;
    int normalize() override;
    bool is_encoding_valid() const override;
    int read(ZOVASNCBuffer& in) override;
    /// ASN_NO_SELECTION if no alternative is selected.
    int write(ZOVASNBuffer& out) const override;
    using ZOVASNComposite::check_encode_flags;
    bool check_encode_flags() const override;
    int display_state_flags(ZOVASNBuffer& out, int indent) const override;
    virtual void set_tag_unchecked(unsigned int tag);

    /// ASN_SELECTION_OUT_OF_RANGE beyond the last alternative.
    int select(unsigned int index);
    /// -1 for none.
    int selected() const noexcept { return selected_; }
    /// Back to no selection, and absent.
    void clear_selection();

protected:
    /// As register_children_inline, for the constructor of a CHOICE whose alternatives are members of exactly the
    /// classes given. An IMPLICIT or EXPLICIT wrapper among the first 16 that reads as ZOVASNObject does, of a value
    /// whose class answers for OPTIONAL and DEFAULT from its flags (zov::kRefusesByIdentifier), read() refuses by its
    /// identifier without calling its read where that read would have nothing to undo, with the same outcome. Defined
    /// in asntemplates.h, beside the wrappers.
    template <std::size_t N, class... Alternatives>
    void register_alternatives(ZOVASNObject* (&list)[N], Alternatives&... alternatives);

private:
    struct Identifier;  // What read() finds at the head of the element.

    ZOVASNObject* alternative() const noexcept { return get_child(static_cast<unsigned int>(selected_)); }
    void followAlternative(bool deep);
    /// Whether `candidate`, marked in refusable_, refuses the element by `identifier` as its read would, without the
    /// call; `status` is then what the read gives.
    bool refusesByIdentifier(ZOVASNObject& candidate, const Identifier& identifier, int& status) const;

    int selected_ = -1;
    // Bit i: alternative i, as register_alternatives registered it, is of a class that read() may refuse by the
    // identifier. It holds while the CHOICE has just the registeredAlternatives_ that it had then: the alternatives
    // are members, so the one road that takes a child out, delete_element, which frees it, never applies to them, and
    // every other road that changes the list adds to it (register_child, register_child_before, register_children);
    // so read() asks the count first. Both fit where the object has room beside selected_.
    std::uint16_t refusable_ = 0;
    std::uint16_t registeredAlternatives_ = 0;
};

/// Any element of definite length, as its identifier and raw content octets, or through a typed syntax object.
///
/// With a syntax object, the operations on raw octets give ASN_SPECIFIC_SYNTAX_ESTABLISHED.
class ZOV_API ZOVASNAny : public ZOVASNObject {
public:
    using Hook = int (*)(ZOVASNAny*);

    explicit ZOVASNAny(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNObject(security), raw_(security) {
        permit_encodings(true, true, false);
    }
    ~ZOVASNAny() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    void check_valid(bool deep) override;
    void invalidate_value(ZOVASNInvalidateType kind) override;
    bool check_type(unsigned int tag, int tagClass) const override;
    bool is_valid(bool recheck = false) const override;
    void set_secure(ZOVASNSecurityType security) override;
    int read(ZOVASNCBuffer& in) override;
    int write(ZOVASNBuffer& out) const override;

    /// From now on reads and writes through `syntax`, which must not be null and is not owned. An earlier syntax
    /// object is left absent and without a parent.
    int set_syntax(ZOVASNObject* syntax);
    /// Hooks that run before every read and every write; a non-zero status ends the operation.
    int set_preparse(Hook hook);
    int set_preencode(Hook hook);

    /// The content octets, valid until the value changes. The caller may write through `octets`, and so the call
    /// counts as a change of the value: it drops the encodings made so far, here and in every enclosing object, and
    /// octets that were borrowed from a buffer that other copies share are copied first, which allocates. A write
    /// made after a later encoding needs invalidate_encoding(), as for any octets changed other than through a setter.
    int get_value(unsigned char*& octets, unsigned int& length) const;
    /// The same octets for reading, which neither copies nor drops anything; empty where get_value fails.
    zov::Bytes bytes() const;
    /// Sets the content octets only: the caller sets tag, class and form too.
    int set_value(const unsigned char* octets, unsigned int length);
    int set_value(const ZOVASNCBuffer& octets);
    using ZOVASNObject::set_generate_constructed;

protected:
    /// Back to raw octets, and absent; a syntax object is left as by set_syntax.
    void clear_syntax();

private:
    // It lends its value out of a buffer that many copies share.
    friend class zov::RawRevokedCertificates;

    void releaseSyntax();
    /// What get_value gives, without copying borrowed octets, which are not to be written.
    int view(zov::Bytes& octets) const;

    zov::LeafBytes raw_;
    ZOVASNObject* syntax_ = nullptr;
};

/// A placeholder that is always present, and reads and writes nothing.
class ZOV_API ZOVASNNothing : public ZOVASNPrimitive {
public:
    explicit ZOVASNNothing(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNPrimitive(security, 0) {}
    ~ZOVASNNothing() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    bool is_valid(bool recheck = false) const override;
    bool is_present() const override;
    int read(ZOVASNCBuffer& in) override;
    int write(ZOVASNBuffer& out) const override;
};
