// IMPLICIT and EXPLICIT tagging, SEQUENCE OF and SET OF. The templates only add types to shared code.
#pragma once

#include <zov/asn1/asnconstructed.h>

#include <new>

namespace zov {

/// An ElementRoom for an element of type T.
template <class T>
class ElementRoomFor : public ElementRoom {
public:
    ElementRoomFor() noexcept = default;

private:
    template <class, class>
    friend class Collection;  // Whose factory makes its elements here.

    alignas(T) unsigned char storage_[sizeof(T)];
};

/// What both tagging wrappers share: their one child, the value, answers for OPTIONAL and DEFAULT.
template <class Base>
class ZOV_API Tagging : public Base {
public:
    int get_child_count() const override { return wrapped().get_child_count(); }
    bool is_optional() const override { return wrapped().is_optional(); }
    bool is_defaultable() const override { return wrapped().is_defaultable(); }
    ZOVASNObject* get_default_value() const override { return wrapped().get_default_value(); }
    bool is_default_value() const override { return wrapped().is_default_value(); }
    /// Marks the wrapper and the value.
    int set_optional(bool optional) override {
        this->ZOVASNObject::set_optional(optional);
        return wrapped().set_optional(optional);
    }

protected:
    Tagging(ZOVASNSecurityType security, int tagClass, unsigned int tag) noexcept : Base(security) {
        this->init_wrapper(tag, tagClass);
    }
    ZOVASNObject& wrapped() const noexcept { return *this->children()[0]; }
    /// emptyi for `value`, the one child, a member of class T exactly: a read that fails empties every alternative of
    /// a CHOICE and every OPTIONAL wrapper that it tries. Where T's emptyi is ZOVASNObject's, which releases nothing,
    /// there is nothing to do. A child registered beside the value is emptied as any composite's.
    template <class T>
    int empty_value(T& value) {
        if (this->children().size() != 1) return Base::emptyi();
        if constexpr (std::same_as<decltype(&T::emptyi), int (ZOVASNObject::*)()>) {
            return 0;
        } else {
            return value.T::emptyi();
        }
    }
};

/// ZOVASNImplicit without its type: the one child answers for everything but the identifier.
class ZOV_API ImplicitTagging : public Tagging<ZOVASNComposite> {
public:
    ~ImplicitTagging() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    bool encoding_primitive_permitted() const override;
    bool encoding_constructed_permitted() const override;
    bool encoding_indefinite_permitted() const override;
    void set_constructed(bool constructed) override;
    bool is_constructed() const override;
    void set_indefinite_length(bool indefinite) override;
    bool is_indefinite_length() const override;
    bool should_generate_constructed() const override;
    bool is_present() const override;

protected:
    ImplicitTagging(ZOVASNSecurityType security, int tagClass, unsigned int tag) noexcept
        : Tagging(security, tagClass, tag) {}
    /// Registers `value`, a member of class T, as the one child, and takes its form straight into the wrapper's own
    /// flag, as ZOVASNObject::set_constructed would. Being of class T exactly, the value answers as T does, so T's own
    /// answers are asked without the table, and one given inline, as most strings give theirs, costs nothing.
    template <class T>
    void wrap(T& value) {
        // ZOVASNObject answers false.
        if constexpr (!std::same_as<decltype(&T::is_polymorphic), bool (ZOVASNObject::*)() const>) {
            if (value.T::is_polymorphic()) refusePolymorphic();
        }
        constructed_ = zov::kAnswersFromFlags<T> ? value.constructed_ : value.T::is_constructed();
        wrap_value(value);
    }

private:
    [[noreturn]] static void refusePolymorphic();
};

/// ZOVASNExplicit without its type: a SEQUENCE of one child.
class ZOV_API ExplicitTagging : public Tagging<ZOVASNSequence> {
public:
    ~ExplicitTagging() override;

protected:
    ExplicitTagging(ZOVASNSecurityType security, int tagClass, unsigned int tag) noexcept
        : Tagging(security, tagClass, tag) {}
};

/// Walks the elements of a collection as their own type, for range-based loops.
template <class T>
class ElementIterator {
public:
    using value_type = std::remove_const_t<T>;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    ElementIterator() = default;
    explicit ElementIterator(ZOVASNObject* const* at) noexcept : at_(at) {}

    T& operator*() const noexcept { return static_cast<T&>(**at_); }
    T* operator->() const noexcept { return &**this; }
    ElementIterator& operator++() noexcept {
        ++at_;
        return *this;
    }
    ElementIterator operator++(int) noexcept { return ElementIterator(at_++); }
    bool operator==(const ElementIterator&) const = default;

private:
    ZOVASNObject* const* at_ = nullptr;
};

/// What SEQUENCE OF and SET OF have in common. A new collection is empty and present.
///
/// It owns its elements: delete_child, empty, a decode and the destructor destroy them.
template <class T, class Base>
class ZOV_API Collection : public Base {
public:
    ~Collection() override { this->destroy_elements(room_); }

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
        return this->decode_elements(in, length, &create, room_);
    }
    int emptyi() override { return this->delete_elements(room_); }
    /// ASN_INVALID_PARAMETER if there is no such element.
    virtual int delete_child(unsigned int index) { return this->delete_element(index, room_); }
    /// A new element at the end, or at the front. The collection is absent until the element has a value.
    virtual T* add_child() { return static_cast<T*>(this->add_element(&create, room_, false)); }
    virtual T* add_child_before() { return static_cast<T*>(this->add_element(&create, room_, true)); }

    /// Null beyond the last element.
    T* get_child(unsigned int index) const noexcept { return static_cast<T*>(Base::get_child(index)); }
    T* operator[](unsigned int index) const noexcept { return get_child(index); }
    unsigned int size() const noexcept { return static_cast<unsigned int>(this->children().size()); }
    ElementIterator<T> begin() noexcept { return ElementIterator<T>(this->children().data()); }
    ElementIterator<T> end() noexcept { return ElementIterator<T>(this->children().data() + size()); }
    ElementIterator<const T> begin() const noexcept { return ElementIterator<const T>(this->children().data()); }
    ElementIterator<const T> end() const noexcept { return ElementIterator<const T>(this->children().data() + size()); }

protected:
    explicit Collection(ZOVASNSecurityType security) : Base(security) {
        if constexpr (std::same_as<Base, ZOVASNSequence> || std::same_as<Base, ZOVASNSet>) {
            this->presentFromStart();
        } else {
            ZOVASNObject::set_value_valid();
        }
    }

private:
    friend class ::ZOVASNComposite;  // For use_element_room.

    // A list is given only rooms of its own type of element (use_element_room).
    static ZOVASNObject* create(ZOVASNSecurityType security, ElementRoom* room) {
        if (!room) return new T(security);
        return new (static_cast<ElementRoomFor<T>*>(room)->storage_) T(security);
    }

    ElementRoomFor<T>* room_ = nullptr;  // Where an element may live inside the holder of the list; see ElementRoom.
};

}  // namespace zov

/// [cls tag] IMPLICIT T. Constructing it around a CHOICE throws ASN_WRONG_TYPE.
///
/// get_child_count is the value's but get_child is not: walk `value`.
template <class T, int cls, unsigned int tag>
class ZOV_API ZOVASNImplicit : public zov::ImplicitTagging {
public:
    explicit ZOVASNImplicit(ZOVASNSecurityType security = ASN_NORMAL)
        : ImplicitTagging(security, cls, tag), value(ASN_NORMAL) {
        wrap(value);
    }

    int emptyi() override { return empty_value(value); }

    T value;
};

/// [cls tag] EXPLICIT T. The wrapper may count as present for the sake of a DEFAULT: ask `value`.
///
/// get_child_count is the value's but get_child is not: walk `value`.
template <class T, int cls, unsigned int tag>
class ZOV_API ZOVASNExplicit : public zov::ExplicitTagging {
public:
    explicit ZOVASNExplicit(ZOVASNSecurityType security = ASN_NORMAL)
        : ExplicitTagging(security, cls, tag), value(ASN_NORMAL) {
        wrap_value(value);
    }

    int emptyi() override { return empty_value(value); }

    T value;
};

namespace zov {

/// Whether a wrapper of class T, IMPLICIT or EXPLICIT, answers is_optional and is_defaultable as Tagging does, from its
/// value, whose class answers them from its flags.
template <class T>
inline constexpr bool kTaggingAnswersFromValue = requires {
    requires std::same_as<decltype(&T::is_optional), bool (Tagging<ZOVASNComposite>::*)() const> ||
        std::same_as<decltype(&T::is_optional), bool (Tagging<ZOVASNSequence>::*)() const>;
    requires std::same_as<decltype(&T::is_defaultable), bool (Tagging<ZOVASNComposite>::*)() const> ||
        std::same_as<decltype(&T::is_defaultable), bool (Tagging<ZOVASNSequence>::*)() const>;
    requires kAnswersFromFlags<std::remove_cvref_t<decltype(T::value)>>;
};

/// Whether an alternative of class T, an IMPLICIT or EXPLICIT wrapper, may be refused by ZOVASNChoice::read from the
/// flags: T reads and answers check_type as ZOVASNObject does, and answers from its value (kTaggingAnswersFromValue).
template <class T>
inline constexpr bool kRefusesByIdentifier = kTaggingAnswersFromValue<T>&& requires {
    requires std::same_as<decltype(&T::read), int (ZOVASNObject::*)(ZOVASNCBuffer&)>;
    requires std::same_as<decltype(&T::check_type), bool (ZOVASNObject::*)(unsigned int, int) const>;
};

/// A wrapper of a value whose class answers from its flags answers is_valid(false) from them too, as ZOVASNObject
/// does: Tagging passes is_optional and is_defaultable on to the value, and an IMPLICIT one is_present besides.
template <class T>
inline constexpr bool kWrapperAnswersFromValue = kTaggingAnswersFromValue<T>&& requires {
    requires std::same_as<decltype(&T::is_valid), bool (ZOVASNComposite::*)(bool) const>;
};
/// `from` for a wrapper W that answers from its value and takes is_present from `Presence`, else the call.
template <class W, class Presence, ValidityFrom from>
inline constexpr ValidityFrom kWrapperValidity =
    kWrapperAnswersFromValue<W>&& std::same_as<decltype(&W::is_present), bool (Presence::*)() const>
        ? from
        : ValidityFrom::call;
template <class T, int cls, unsigned int tag>
inline constexpr ValidityFrom kValidityFrom<ZOVASNImplicit<T, cls, tag>> =
    kWrapperValidity<ZOVASNImplicit<T, cls, tag>, ImplicitTagging, ValidityFrom::implicitValue>;
template <class T, int cls, unsigned int tag>
inline constexpr ValidityFrom kValidityFrom<ZOVASNExplicit<T, cls, tag>> =
    kWrapperValidity<ZOVASNExplicit<T, cls, tag>, ZOVASNObject, ValidityFrom::explicitValue>;

}  // namespace zov

// The marks are for alternatives registered first, as those of a component list are.
template <std::size_t N, class... Alternatives>
void ZOVASNChoice::register_alternatives(ZOVASNObject* (&list)[N], Alternatives&... alternatives) {
    static constexpr std::uint16_t kRefusable = [] {
        unsigned int marks = 0;
        unsigned int index = 0;
        ((marks |= zov::kRefusesByIdentifier<Alternatives> && index < 16 ? 1U << index : 0U, ++index), ...);
        return static_cast<std::uint16_t>(marks);
    }();
    const bool first = children().empty();
    register_children_inline(list, alternatives...);
    refusable_ = first ? kRefusable : 0;
    registeredAlternatives_ = static_cast<std::uint16_t>(children().size());
}

/// SEQUENCE OF T. An OPTIONAL one without elements is absent, and is left out.
template <class T>
class ZOV_API ZOVASNSequenceOf : public zov::Collection<T, ZOVASNSequence> {
public:
    explicit ZOVASNSequenceOf(ZOVASNSecurityType security = ASN_NORMAL)
        : zov::Collection<T, ZOVASNSequence>(security) {}

    int set_optional(bool optional) override {
        if (optional) this->set_empty_permitted(false);
        return ZOVASNSequence::set_optional(optional);
    }
};

/// SET OF T, written in the order of its elements and never sorted by encoding. An OPTIONAL one without elements is
/// present, and is written, unless the input lacked it.
template <class T>
class ZOV_API ZOVASNSetOf : public zov::Collection<T, ZOVASNSet> {
public:
    explicit ZOVASNSetOf(ZOVASNSecurityType security = ASN_NORMAL) : zov::Collection<T, ZOVASNSet>(security) {}
};
