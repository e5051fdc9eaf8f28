// The root of every ASN.1 value: one object is its own BER decoder, DER encoder and value store (X.690).
//
// Whatever input can cause is a status, 0 or an ASN code; only misuse throws ZOVASNException. Even const operations
// update caches, so a tree belongs to one thread. Objects point at each other and can be neither copied nor moved.
#pragma once

#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zoverrors.h>

#include <iosfwd>
#include <memory>

class ZOVASNAny;
class ZOVASNComposite;
class ZOVASNOctetString;

namespace zov {
struct CachedContent;
class ImplicitTagging;
class ReadState;
}  // namespace zov

/// How far an invalidation travels.
enum ZOVASNInvalidateType {
    ASN_INVALIDATE_FROM_PARENT = 0,  ///< It comes from above, so a simple object does not report back.
    ASN_INVALIDATE_THIS_ONLY = 1,    ///< The children keep their values.
    ASN_INVALIDATE_ALL = 2           ///< Down to the children and up to the parent.
};

/// The tag classes (X.690, 8.1.2.2).
enum ZOVASNTagClass { ASN_UNIVERSAL = 0, ASN_APPLICATION = 1, ASN_CONTEXT_SPECIFIC = 2, ASN_PRIVATE = 3 };

/// Gives a class an identity marker of its own; a class without one shares that of its nearest base. The first macro
/// goes in the public section, the second in a source file, so that the marker has one address in the process.
#define ZOV_ASN_IDENTITY()                              \
    static bool isSameClass(const ZOVASNObject& other); \
    RTTI getRTTI() const override
#define ZOV_ASN_DEFINE_IDENTITY(Class)                                                                    \
    bool Class::isSameClass(const ZOVASNObject& other) { return other.getRTTI() == &Class::isSameClass; } \
    ZOVASNObject::RTTI Class::getRTTI() const { return &Class::isSameClass; }

/// An ASN.1 value, present or absent.
///
/// A value class supplies decode_value and encode_value. Each of its setters, decode_value included, calls
/// invalidate_value(ASN_INVALIDATE_ALL), stores the value and calls set_value_valid(); that keeps the presence and
/// the cached encodings of all enclosing objects right.
class ZOV_API ZOVASNObject {
public:
    using RTTI = bool (*)(const ZOVASNObject&);
    using PreRead = void (*)(ZOVASNObject*, ZOVASNCBuffer&);
    using PostRead = void (*)(ZOVASNObject*, ZOVASNCBuffer&, int status);

    explicit ZOVASNObject(ZOVASNSecurityType security = ASN_NORMAL) noexcept : secure_(security == ASN_SECURE) {}
    ZOVASNObject(const ZOVASNObject&) = delete;
    ZOVASNObject& operator=(const ZOVASNObject&) = delete;

    /// Consumes `length` content octets and sets the value. For the indefinite form `length` is 0, and the
    /// end-of-contents octets are left to the caller. read() has made sure that the octets are there.
    virtual int decode_value(ZOVASNCBuffer& in, unsigned int length) = 0;
    /// Appends the content octets. `out` may already hold the start of an enclosing element.
    virtual int encode_value(ZOVASNBuffer& out) const = 0;
    /// Works out from the parts whether the object is present; `deep` rechecks the parts first.
    virtual void check_valid(bool deep);
    /// Drops the cached encoding here and in every ancestor.
    virtual void invalidate_encoding() const;
    /// Makes the object absent. Inside read(), which settles the presence itself, the object's flags stay as they are.
    virtual void invalidate_value(ZOVASNInvalidateType kind);
    /// Makes the object present and has the parent recheck itself. read() settles the presence without it, so an
    /// override hears of a value that is read only from the decode_value that sets it; a CHOICE, which has none,
    /// calls it once it has read its alternative.
    virtual void set_value_valid();
    /// Whether an element with this identifier is meant for this object.
    virtual bool check_type(unsigned int tag, int tagClass) const;
    /// Installs the DEFAULT, which must not be null, and takes ownership of it.
    virtual void set_default_value(ZOVASNObject* value);
    /// Appends the content octets of the value or, if it is absent, of the DEFAULT.
    virtual int get_encoding(ZOVASNBuffer& out) const;
    /// Brings the encoding up to date.
    virtual int get_encoding() const;
    /// Releases the elements of collections at or below this object. Only one that may not be empty becomes absent.
    virtual int emptyi();
    /// Throws ASN_WRONG_TYPE unless the object is a composite.
    virtual int get_child_count() const;
    virtual bool encoding_primitive_permitted() const;
    virtual bool encoding_constructed_permitted() const;
    virtual bool encoding_indefinite_permitted() const;
    /// The form of the element that was last read. It has no effect on writing.
    virtual void set_constructed(bool constructed);
    virtual bool is_constructed() const;
    virtual void set_indefinite_length(bool indefinite);
    virtual bool is_indefinite_length() const;
    /// Whether the tag depends on the value, which rules out IMPLICIT tagging.
    virtual bool is_polymorphic() const;
    virtual bool should_generate_constructed() const;
    virtual void set_class(int tagClass);
    virtual void set_tag(unsigned int tag);
    /// Appends a one-line description.
    virtual int display(ZOVASNBuffer& out) const;
    /// Drops the value. A collection is then empty, and present if it may be empty.
    virtual int empty();
    /// Brings the value into its canonical form.
    virtual int normalize();
    virtual bool is_optional() const;
    virtual bool is_defaultable() const;
    virtual bool is_encoding_valid() const;
    /// Null without a DEFAULT. The object keeps ownership.
    virtual ZOVASNObject* get_default_value() const;
    /// True if there is a DEFAULT and the value is absent or equal to it.
    virtual bool is_default_value() const;
    /// Present, OPTIONAL or with a DEFAULT.
    virtual bool is_valid(bool recheck = false) const;
    virtual bool is_present() const;
    virtual ~ZOVASNObject() = default;
    /// A secure object wipes its value, and makes secure any buffer that it is written to.
    virtual void set_secure(ZOVASNSecurityType security);
    /// In this mode a present value is written even if it equals its DEFAULT.
    virtual void set_bug56mode(bool on);
    /// Decodes one BER element and leaves what follows it in the view. On failure the view is where it was and the
    /// object is absent. An OPTIONAL or DEFAULT object whose element is not next is absent with status 0.
    virtual int read(ZOVASNCBuffer& in);
    /// Appends the DER element, or nothing for an absent OPTIONAL or a DEFAULT value. On failure `out` is as it was.
    virtual int write(ZOVASNBuffer& out) const;
    /// Does not recheck the parent: mark a component before registering it.
    virtual int set_optional(bool optional);
    /// Consistency tests: a current encoding has only current encodings below it.
    virtual bool check_encode_flags(bool expected) const;
    virtual bool check_encode_flags() const;
    /// Appends one line of flags for each object of the tree.
    virtual int display_state_flags(ZOVASNBuffer& out, int indent) const;
    /// Writes the display text and a hexadecimal dump of the element.
    virtual std::ostream& dump(std::ostream& out) const;
    virtual RTTI getRTTI() const;

    /// Null for a root. The parent is not owned, and an earlier one may be gone by the time another is set.
    ZOVASNObject* get_parent() const noexcept { return parent_; }
    void set_parent(ZOVASNObject* parent) noexcept;
    int get_class() const noexcept { return classInRare_ ? rare_->tagClass : class_; }
    unsigned int get_tag() const noexcept { return tag_; }
    ZOVASNSecurityType get_security() const noexcept { return secure_ ? ASN_SECURE : ASN_NORMAL; }
    /// Hooks that read() calls on entry and on every exit; null removes one.
    int set_preread(PreRead hook);
    int set_postread(PostRead hook);
    /// Append the identifier octets, and the length octets of a current encoding (else ASN_INVALID_ENCODING).
    int write_type(ZOVASNBuffer& out) const;
    int write_length(ZOVASNBuffer& out) const;

    /// Orders by DER encoding, the shorter first; by address if either cannot be written.
    static int compare(const ZOVASNObject& a, const ZOVASNObject& b);
    static bool isSameClass(const ZOVASNObject& other);

protected:
    /// For constructors: sets the identifier without the work and the overrides of set_tag and set_class.
    void init_type(unsigned int tag, int tagClass = ASN_UNIVERSAL) noexcept {
        tag_ = tag;
        storeClass(tagClass);
    }
    /// For constructors: the forms that read() accepts.
    void permit_encodings(bool primitive, bool constructed, bool indefinite) noexcept {
        primitivePermitted_ = primitive;
        constructedPermitted_ = constructed;
        indefinitePermitted_ = indefinite;
    }
    /// Whether write() sets the constructed bit.
    void set_generate_constructed(bool constructed);
    /// For constructors: registering this object does not make its parent recheck itself.
    void defer_parent_check() noexcept { deferParentCheck_ = true; }
    /// For an override of read() that does not end in the inherited one. The second returns `status`.
    void call_preread(ZOVASNCBuffer& in) {
        if (rare_ && rare_->before) runPreread(in);
    }
    int call_postread(ZOVASNCBuffer& in, int status) {
        if (rare_ && rare_->after) runPostread(in, status);
        return status;
    }

    /// Whom a getter answers from: `self` if it is present, else its DEFAULT, else null (ASN_VALUE_NOT_SET).
    template <class T>
    static const T* value_or_default(const T& self) {
        const T* holder = &self;
        while (holder && !holder->is_present()) holder = dynamic_cast<const T*>(holder->get_default_value());
        return holder;
    }
    /// The body of a typed set_default_value: installs a new T of the given security, given its value by `fill`,
    /// and then this object's identifier (after the value, which a copy may read under T's own identifier).
    template <class T, class Fill>
    int install_default_as(ZOVASNSecurityType security, const Fill& fill) {
        auto holder = std::make_unique<T>(security);
        fill(*holder);
        holder->set_tag(tag_);
        holder->set_class(get_class());
        set_default_value(holder.release());
        return 0;
    }
    /// The same for a value given as set_value takes it, of normal security.
    template <class T, class... Value>
    int install_default(Value... value) {
        return install_default_as<T>(ASN_NORMAL, [&](T& holder) { holder.set_value(value...); });
    }

private:
    friend class ZOVASNComposite;
    friend class ZOVASNAny;
    friend class ZOVASNChoice;
    friend class zov::ImplicitTagging;
    friend class zov::ReadState;

    // What few objects have, kept out of line so that the others are smaller.
    struct Rare {
        std::unique_ptr<ZOVASNObject> defaultValue;
        PreRead before = nullptr;
        PostRead after = nullptr;
        int (*anyPreparse)(ZOVASNAny*) = nullptr;  // Those of ZOVASNAny, before a read and before a write.
        int (*anyPreencode)(ZOVASNAny*) = nullptr;
        int tagClass = ASN_UNIVERSAL;  // A class other than the four, which only classInRare_ says is here.
    };
    class Batch;

    Rare& rare();
    /// What set_class and init_type keep: one of the four classes in the flags, any other value in Rare.
    void storeClass(int tagClass) noexcept {
        classInRare_ = tagClass < ASN_UNIVERSAL || tagClass > ASN_PRIVATE;
        if (classInRare_) [[unlikely]] {
            storeOtherClass(tagClass);
        } else {
            class_ = static_cast<unsigned int>(tagClass);
        }
    }
    void storeOtherClass(int tagClass) noexcept;  // Makes Rare: out of memory there ends the process.
    // A hook may change the tree while a read is under way, where the changes are not reported up: no element whose
    // read a hook of any kind ran in, an ANY's preparse and preencode included, is marked as unchanged.
    void runPreread(ZOVASNCBuffer& in);
    void runPostread(ZOVASNCBuffer& in, int status);
    void noteHook() noexcept;  // Marks this object and every one above it.
    static void releaseCache(const zov::CachedContent* place) noexcept;
    ZOVASNObject* ownDefault() const noexcept { return rare_ ? rare_->defaultValue.get() : nullptr; }
    void markPresent(bool present) noexcept;
    void dropValue(ZOVASNInvalidateType kind);  // What invalidate_value does here, inlined into the overrides.
    void markTouched() noexcept;
    void linkParent(ZOVASNObject* parent) noexcept;  // What set_parent does.
    void linkTo(ZOVASNComposite& list) noexcept;  // The same for a composite parent, inlined where children are added.
    void notifyParent();
    void becomePresent();  // What set_value_valid does, inlined where read() settles an element.
    int readElement(ZOVASNCBuffer& in, zov::Bytes rest);
    /// read() without the read hooks when `callHooks` is false, for an ANY that calls them itself.
    int readObject(ZOVASNCBuffer& in, bool callHooks);
    /// What every read of an element clears as it begins, before it looks at the identifier; a CHOICE that refuses an
    /// alternative by the identifier without its read clears the same.
    void clearReadMarks() noexcept {
        constructed_ = indefinite_ = unchangedSinceRead_ = hookRan_ = writesOtherwise_ = false;
    }
    /// The two ends of readObject other than success, kept out of its way.
    int refuseElement(ZOVASNCBuffer& in, zov::Bytes start, int status, bool callHooks);
    int failElement(ZOVASNCBuffer& in, zov::Bytes start, int status, bool callHooks);
    /// Whether write() gives back each element at or below this object as its last read left it: see asnbase.cpp.
    bool writesWhatWasRead() const;
    int appendContent(ZOVASNBuffer& out) const;
    /// The content put together from the value, with the encoding then current.
    int encodeContent(ZOVASNBuffer& out) const;
    /// As encodeContent for a composite that no enclosing one is writing into `out`; it keeps the cache of all.
    int encodeOutermost(ZOVASNBuffer& out) const;

    ZOVASNObject* parent_ = nullptr;
    std::unique_ptr<Rare> rare_;
    unsigned int tag_ = 0;
    // The tag class. set_class and init_type take any int and get_class gives it back, so a value other than the four
    // (ASN_UNIVERSAL to ASN_PRIVATE) is kept in Rare, which classInRare_ then says; class_ is then not read. Only
    // storeClass writes either.
    unsigned int class_ : 2 = ASN_UNIVERSAL;
    bool classInRare_ : 1 = false;
    bool secure_ : 1;
    bool present_ : 1 = false;
    bool touched_ : 1 = false;   // Something at or below was present since the subtree was last invalidated.
    bool batching_ : 1 = false;  // Changes below are not reported one by one; see Batch.
    mutable bool encodingValid_ : 1 = false;
    bool constructed_ : 1 = false;
    bool indefinite_ : 1 = false;
    // Inside read(), which settles the presence once for the whole element. Beside the form, which read() stores as
    // it sets this, so that both are one store.
    bool decoding_ : 1 = false;
    bool optional_ : 1 = false;
    bool composite_ : 1 = false;
    // The next three are a composite's, kept here where the flags word has room, rather than in eight bytes more of
    // every composite. ownsElements_: the children are elements of a SEQUENCE OF or SET OF that it made and owns, set
    // by decode_elements and add_element, read by markPresent and writesWhatWasRead. emptyPermitted_: whether it
    // counts as present with no child that has a value (get_empty_permitted). childrenOnHeap_: its list of children
    // is its own allocation, else its inline list or a subclass's component list.
    bool ownsElements_ : 1 = false;
    bool emptyPermitted_ : 1 = false;
    bool childrenOnHeap_ : 1 = false;
    bool generateConstructed_ : 1 = false;
    bool primitivePermitted_ : 1 = false;
    bool constructedPermitted_ : 1 = false;
    bool indefinitePermitted_ : 1 = false;
    bool deferParentCheck_ : 1 = false;
    bool bug56_ : 1 = false;
    // "As read": the last read() succeeded, no hook ran at or below while it was under way, and nothing at or below
    // has changed since. It is the one record of that fact, for certificates, CRLs and keys alike; what keeps
    // something of a tree as it was read asks for it through zov::ReadState::unchanged. Only the end of a read()
    // sets it, but for the exception below, which keeps it standing. Every road that can change a value drops it with
    // the cached encodings, through invalidate_encoding(): a setter or decode_value (by invalidate_value), a pointer
    // that a getter hands out for writing, empty(), a new DEFAULT, set_secure, and the start of another read. The walk
    // up stops at a parent that is batching, and that is safe: a batch drops the marks from its object up before it
    // opens; a parent that batches to read settles its own mark when the read ends; one that batches to invalidate its
    // children then invalidates from itself up; and a hook, the one thing that can change a level above while a read is
    // under way, marks every level above it (noteHook), none of which is then marked at the end of its read. Octets
    // kept beside the tree are not covered; where a caller may write them through a public pointer (a certificate's
    // savedEncoding), their keeper tells a change by the octets themselves (signedPartAsRead). One exception, for a
    // parent that hands on what it read with this child's octets as they stand rather than as they were read (a CRL's
    // signed part and its entries): handing out the child's octets for writing in place
    // (zov::ReadState::handOutForWriting) drops the marks and encodings as any change does, but leaves that parent's
    // own mark as it was, since a write through the pointer changes nothing that the parent vouches for. What writing
    // such a parent gives is another matter: writesWhatWasRead asks the child's own mark.
    mutable bool unchangedSinceRead_ : 1 = false;
    bool parentTakesOctetsAsTheyStand_ : 1 = false;  // Set once by such a parent; see the mark.
    // Set as encodeContent begins and dropped, with the mark above, by every invalidation: the content that it puts
    // together is kept only if this is still set when it is complete.
    mutable bool intactWhileEncoding_ : 1 = false;
    bool hookRan_ : 1 = false;  // A hook of any kind ran at or below since this object's read began.
    // "Writes otherwise": the last read() of this object found something in its own octets that write() would not
    // give back, such as a long form of length, a BOOLEAN TRUE other than FF or a padded OBJECT IDENTIFIER. Each read
    // of an element clears it as it starts and sets it where it finds such a thing; what the tree itself tells, such as
    // the form of an element or a DEFAULT, is read from the tree when it is asked. See zov::ReadState::writesAsRead.
    bool writesOtherwise_ : 1 = false;
};

/// The base of the value classes: primitive form and definite length only, unless a subclass permits more.
class ZOV_API ZOVASNPrimitive : public ZOVASNObject {
public:
    explicit ZOVASNPrimitive(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNObject(security) {
        permit_encodings(true, false, false);
    }
    ~ZOVASNPrimitive() override;

protected:
    /// With a universal tag.
    ZOVASNPrimitive(ZOVASNSecurityType security, unsigned int tag) noexcept : ZOVASNPrimitive(security) {
        init_type(tag);
    }
};

namespace zov {

class RawRevokedCertificates;
class LeafLender;

/// The octets of a leaf. Short values, which most are, need no allocation. An uncounted zero byte always follows the
/// content, except in octets borrowed from an unchanging buffer, and data() is never null. A length of 2^31 or more
/// throws as it does for ZOVASNBuffer.
class ZOV_API LeafBytes {
public:
    explicit LeafBytes(ZOVASNSecurityType security = ASN_NORMAL) noexcept : secure_(security == ASN_SECURE) {
        inline_[0] = 0;
    }
    LeafBytes(const LeafBytes&) = delete;
    LeafBytes& operator=(const LeafBytes&) = delete;
    ~LeafBytes() {
        if (secure_ || onHeap()) release();
    }

    /// Not const, because the getters of the value classes hand out such pointers. Octets that are borrowed must not be
    /// written through it.
    unsigned char* data() const noexcept {
        return onHeap() || isBorrowed() ? heap_ : const_cast<unsigned char*>(inline_);
    }
    unsigned int size() const noexcept { return size_; }
    Bytes bytes() const noexcept { return {data(), size_}; }
    /// Secure storage is wiped before it is reused or freed.
    bool isSecure() const noexcept { return secure_; }
    void setSecurity(ZOVASNSecurityType security) noexcept { secure_ = security == ASN_SECURE; }

    /// The source may lie inside the content.
    void assign(Bytes source);
    /// Takes `length` bytes from the view, and becomes secure if that is. ASN_NO_MORE_DATA if they are not there.
    int consume(ZOVASNCBuffer& in, unsigned int length);
    /// The source must not lie inside the content.
    void append(Bytes source);
    /// New bytes are zero.
    void resize(unsigned int size);
    void clear() { resize(0); }

private:
    // The entries of a CRL that a source hands out many times over are borrowed, not copied.
    friend class RawRevokedCertificates;
    // They hand out a pointer through which its caller may write.
    friend class ::ZOVASNAny;
    friend class ::ZOVASNOctetString;
    // An envelope's content as large as its file is lent by the file, not copied.
    friend class LeafLender;

    static constexpr unsigned int kInlineCapacity = 23;
    static constexpr unsigned int kBorrowed = 0;

    bool onHeap() const noexcept { return capacity_ > kInlineCapacity; }
    bool isBorrowed() const noexcept { return capacity_ == kBorrowed; }
    /// Refers to `octets`, which are not empty and stay as they are until this value changes or ends; a change copies
    /// them first. Lent octets are never wiped here: secure ones must be wiped by their lender.
    void borrow(Bytes octets) noexcept;
    void forgetBorrowed() noexcept;
    /// Borrowed octets become a copy of their own, so that a write through data() leaves the lender as it is.
    void own();
    void reallocate(unsigned int capacity, Bytes content);
    void release() noexcept;

    unsigned int size_ = 0;
    unsigned int capacity_ : 31 = kInlineCapacity;
    unsigned int secure_ : 1;
    union {
        unsigned char inline_[kInlineCapacity + 1];
        unsigned char* heap_;
    };
};

}  // namespace zov
