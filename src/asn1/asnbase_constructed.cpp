// SEQUENCE, SET, CHOICE, ANY and the placeholder.
#include <zov/asn1/asnconstructed.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/asnbase_batch.h"
#include "asn1/readstate.h"
#include "internal/asn1/ber.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char kSource[] = "asnbase";

using Members = std::span<ZOVASNObject* const>;

int writeAll(Members members, ZOVASNBuffer& out) {
    for (const ZOVASNObject* member : members) ZOV_RETURN_IF_ERROR(member->write(out));
    return 0;
}

// Gives the next element of a SET to the first of the `unfilled` members that consumes it, and strikes that one off.
int offerElement(std::vector<ZOVASNObject*>& unfilled, ZOVASNCBuffer& content) {
    const unsigned int before = content.data_len;
    int refusal = ASN_WRONG_TYPE;
    for (auto member = unfilled.begin(); member != unfilled.end(); ++member) {
        if (const int status = (*member)->read(content)) {
            refusal = status;
        } else if (content.data_len != before) {
            unfilled.erase(member);
            return 0;
        }
    }
    return refusal;
}

}  // namespace

// SEQUENCE

ZOVASNSequence::ZOVASNSequence(unsigned int capacity, ZOVASNSecurityType security)
    : ZOVASNComposite(capacity, security) {
    init_type(zov::tagOf(zov::kSequenceIdentifier));
}

ZOVASNSequence::~ZOVASNSequence() = default;

int ZOVASNSequence::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    return decode_content(in, length, [this](ZOVASNCBuffer& content) -> int {
        for (ZOVASNObject* component : children()) {
            if (at_end_of_content(content)) {
                // An OPTIONAL ANY would take the end-of-contents octets for its element.
                ZOVASNCBuffer nothing(content.bytes().first(0), content.security);
                ZOV_RETURN_IF_ERROR(component->read(nothing));
            } else {
                ZOV_RETURN_IF_ERROR(component->read(content));
            }
        }
        return 0;
    });
}

int ZOVASNSequence::encode_value(ZOVASNBuffer& out) const { return writeAll(children(), out); }

// SET

ZOVASNSorted::ZOVASNSorted(unsigned int capacity, ZOVASNSecurityType security) : ZOVASNComposite(capacity, security) {}
ZOVASNSorted::~ZOVASNSorted() = default;

ZOVASNSet::ZOVASNSet(unsigned int capacity, ZOVASNSecurityType security) : ZOVASNSorted(capacity, security) {
    init_type(zov::tagOf(zov::kSetIdentifier));
}

ZOVASNSet::~ZOVASNSet() = default;

// The members are written by tag number, whatever order they were read in, which is not kept.
int ZOVASNSorted::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    zov::ReadState::writesOtherwise(*this);
    return decode_content(in, length, [this](ZOVASNCBuffer& content) -> int {
        std::vector<ZOVASNObject*> unfilled(children().begin(), children().end());
        while (!at_end_of_content(content)) ZOV_RETURN_IF_ERROR(offerElement(unfilled, content));

        // Reading nothing leaves a member absent, and fails unless it may be.
        ZOVASNCBuffer nothing(content.bytes().first(0), content.security);
        for (ZOVASNObject* member : unfilled) {
            if (member->read(nothing) != 0) return ASN_ELEMENTS_MISSING;
        }
        return 0;
    });
}

// The order is worked out for every encoding, and the encoding is what gets cached; so it can never be stale.
int ZOVASNSorted::sort_children() const {
    if (!is_present()) return ASN_VALUE_NOT_SET;
    const auto byTag = [](const ZOVASNObject* a, const ZOVASNObject* b) { return a->get_tag() < b->get_tag(); };
    const Members members = children();
    order_.reset();
    if (std::is_sorted(members.begin(), members.end(), byTag)) return 0;

    order_ = std::make_unique<ZOVASNObject*[]>(members.size());
    std::stable_sort(order_.get(), std::copy(members.begin(), members.end(), order_.get()), byTag);
    return 0;
}

int ZOVASNSorted::encode_value(ZOVASNBuffer& out) const {
    ZOV_RETURN_IF_ERROR(sort_children());
    return writeAll(order_ ? Members(order_.get(), children().size()) : children(), out);
}

// CHOICE

// The marks of the alternatives that read() may refuse by their identifier take the room that selected_ leaves.
static_assert(sizeof(ZOVASNChoice) == sizeof(ZOVASNComposite) + 8);

ZOVASNChoice::ZOVASNChoice(unsigned int capacity, ZOVASNSecurityType security) : ZOVASNComposite(capacity, security) {}
ZOVASNChoice::~ZOVASNChoice() = default;

int ZOVASNChoice::decode_value(ZOVASNCBuffer&, unsigned int) {
    ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE, "ZOVASNChoice::decode_value() called");
}

int ZOVASNChoice::encode_value(ZOVASNBuffer&) const {
    ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE, "ZOVASNChoice::encode_value() called");
}

void ZOVASNChoice::set_tag(unsigned int) {
    ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE,
              "ZOVASNChoice::set_tag() called, can't change tag of ASN.1 CHOICE object");
}

void ZOVASNChoice::set_tag_unchecked(unsigned int tag) { ZOVASNObject::set_tag(tag); }
bool ZOVASNChoice::is_polymorphic() const { return true; }
int ZOVASNChoice::normalize() { return alternative() ? alternative()->normalize() : 0; }
bool ZOVASNChoice::is_encoding_valid() const { return alternative() && alternative()->is_encoding_valid(); }
bool ZOVASNChoice::check_encode_flags() const {
    return !is_encoding_valid() || alternative()->check_encode_flags(true);
}

void ZOVASNChoice::check_valid(bool deep) {
    if (alternative() && !(deep && is_left_out())) followAlternative(deep);
}

void ZOVASNChoice::followAlternative(bool deep) {
    const bool valid = alternative()->is_valid(deep);
    if (valid && !is_present()) set_value_valid();
    if (!valid && is_present()) invalidate_value(ASN_INVALIDATE_THIS_ONLY);
}

int ZOVASNChoice::select(unsigned int index) {
    if (!get_child(index)) return ASN_SELECTION_OUT_OF_RANGE;
    if (selected_ == static_cast<int>(index)) return 0;
    selected_ = static_cast<int>(index);
    invalidate_encoding();
    followAlternative(true);
    return 0;
}

void ZOVASNChoice::clear_selection() {
    selected_ = -1;
    invalidate_value(ASN_INVALIDATE_ALL);
}

// The identifier as each alternative's read finds it: the status of that, and whether the tag number was in the long
// form, which readObject notes. It is read once for all the alternatives refused by it, and again only where the view
// has moved since, as a hook of an alternative read in between may move it.
struct ZOVASNChoice::Identifier {
    zov::BerIdentifier id;
    int status = 0;
    bool longForm = false;

    const Identifier& of(const ZOVASNCBuffer& in) {
        const zov::Bytes view = in.bytes();
        if (known_ && view.data() == readFrom_.data() && view.size() == readFrom_.size()) return *this;
        zov::Bytes rest = view;
        longForm = false;
        status = zov::readBerIdentifier(rest, id, [this] { longForm = true; });
        readFrom_ = view;
        known_ = true;
        return *this;
    }

private:
    bool known_ = false;
    zov::Bytes readFrom_;
};

// What readObject does with an element whose identifier is not the candidate's, where it has nothing to undo: no
// encoding or value since the candidate was last invalidated, no parent that listens (this one is batching) and no
// hook, DEFAULT or class kept in Rare. It clears the marks of the last read, notes a long form of tag, empties the
// candidate, leaves the view where it was and gives 0 where the candidate may be absent. A candidate marked in
// refusable_ answers check_type, is_optional and is_defaultable as done here while it holds its value alone.
bool ZOVASNChoice::refusesByIdentifier(ZOVASNObject& candidate, const Identifier& identifier, int& status) const {
    if (candidate.rare_ || candidate.touched_ || candidate.encodingValid_ || candidate.parent_ != this) return false;
    const auto wrapped = static_cast<const ZOVASNComposite&>(candidate).children();
    if (wrapped.size() != 1) return false;
    if (identifier.status == 0 && identifier.id.tag == candidate.tag_ &&
        identifier.id.tagClass == static_cast<int>(candidate.class_)) {
        return false;
    }
    candidate.clearReadMarks();
    candidate.writesOtherwise_ = identifier.longForm;
    candidate.emptyi();
    const ZOVASNObject& value = *wrapped[0];
    const int refusal = identifier.status != 0 ? identifier.status : ASN_WRONG_TYPE;
    status = value.optional_ || value.ownDefault() ? 0 : refusal;
    return true;
}

int ZOVASNChoice::read(ZOVASNCBuffer& in) {
    call_preread(in);
    if (alternative()) alternative()->emptyi();  // Its turn may not come, and its elements must not outlive it.
    clear_selection();
    const Members alternatives = children();
    unsigned int refusable = alternatives.size() == registeredAlternatives_ ? refusable_ : 0;
    Identifier identifier;  // For the alternatives that may be refused by it without the call of their read.
    int chosen = -1;
    {
        // With nothing selected a report from an alternative changes nothing here, and an alternative that holds
        // nothing then has nothing to undo before it looks at the identifier: the choice settles its presence below.
        const Batch batch(*this);
        for (unsigned int i = 0; i < alternatives.size() && chosen < 0; ++i, refusable >>= 1) {
            ZOVASNObject& candidate = *alternatives[i];
            int status = 0;
            if ((refusable & 1) == 0 || !refusesByIdentifier(candidate, identifier.of(in), status))
                status = candidate.read(in);
            if (status == 0) chosen = static_cast<int>(i);
        }
    }
    if (chosen >= 0) {
        selected_ = chosen;
        // Unlike any other element, a CHOICE has no decode_value through which an override of set_value_valid hears
        // of a value that is read, so it hears of it here, once a read, as it always has.
        set_value_valid();
        return call_postread(in, 0);
    }
    const bool mayBeAbsent = !alternatives.empty() && (is_optional() || is_defaultable());
    return call_postread(in, mayBeAbsent ? 0 : ASN_WRONG_TYPE);
}

int ZOVASNChoice::write(ZOVASNBuffer& out) const {
    if ((is_optional() && !is_present()) || is_default_value()) return 0;
    return alternative() ? alternative()->write(out) : ASN_NO_SELECTION;
}

int ZOVASNChoice::display_state_flags(ZOVASNBuffer& out, int indent) const {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): only this object's own line is wanted.
    ZOVASNObject::display_state_flags(out, indent);
    for (const ZOVASNObject* child : children()) {
        if (child == alternative()) {
            for (int i = 0; i <= indent; ++i) out.append(" ");
            out.append("SELECTED:\n");
        }
        child->display_state_flags(out, indent + 2);
    }
    return 0;
}

// ANY

ZOVASNAny::~ZOVASNAny() = default;

bool ZOVASNAny::check_type(unsigned int, int) const { return true; }

bool ZOVASNAny::is_valid(bool recheck) const {
    return (syntax_ && syntax_->is_valid(recheck)) || ZOVASNObject::is_valid(false);
}

void ZOVASNAny::check_valid(bool deep) {
    if (!syntax_) return;
    if (deep) syntax_->check_valid(true);
    const bool present = syntax_->is_present();
    if (present && !present_) set_value_valid();
    if (!present && present_) invalidate_value(ASN_INVALIDATE_THIS_ONLY);
}

void ZOVASNAny::invalidate_value(ZOVASNInvalidateType kind) {
    if (syntax_ && kind != ASN_INVALIDATE_THIS_ONLY) {
        const Batch batch(*this);
        syntax_->invalidate_value(ASN_INVALIDATE_FROM_PARENT);
    }
    dropValue(kind);
}

void ZOVASNAny::set_secure(ZOVASNSecurityType security) {
    ZOVASNObject::set_secure(security);
    raw_.setSecurity(security);
    if (secure_ && syntax_) syntax_->set_secure(ASN_SECURE);
}

void ZOVASNAny::releaseSyntax() {
    if (!syntax_) return;
    syntax_->set_parent(nullptr);
    std::exchange(syntax_, nullptr)->invalidate_value(ASN_INVALIDATE_ALL);
}

void ZOVASNAny::clear_syntax() {
    releaseSyntax();
    invalidate_value(ASN_INVALIDATE_ALL);
}

int ZOVASNAny::set_syntax(ZOVASNObject* syntax) {
    releaseSyntax();
    syntax_ = syntax;
    syntax->set_parent(this);
    invalidate_encoding();
    check_valid(false);
    if (secure_) syntax->set_secure(ASN_SECURE);
    return 0;
}

int ZOVASNAny::set_preparse(Hook hook) {
    rare().anyPreparse = hook;
    return 0;
}

int ZOVASNAny::set_preencode(Hook hook) {
    rare().anyPreencode = hook;
    invalidate_encoding();
    return 0;
}

int ZOVASNAny::view(zov::Bytes& octets) const {
    if (syntax_) return ASN_SPECIFIC_SYNTAX_ESTABLISHED;
    const ZOVASNAny* const holder = value_or_default(*this);
    if (!holder && !is_defaultable()) return ASN_VALUE_NOT_SET;
    octets = holder ? holder->raw_.bytes() : zov::Bytes(raw_.data(), 0);
    return 0;
}

int ZOVASNAny::get_value(unsigned char*& octets, unsigned int& length) const {
    zov::Bytes content;
    ZOV_RETURN_IF_ERROR(view(content));
    // Whoever holds the pointer may write through it, and the buffer that lent the octets serves other copies. The
    // write is a change of the value, so that no encoding made before it may stand for the value afterwards.
    if (const ZOVASNAny* const holder = value_or_default(*this)) {
        const_cast<ZOVASNAny*>(holder)->raw_.own();
        zov::ReadState::handOutForWriting(*holder);
        content = holder->raw_.bytes();
    }
    octets = const_cast<unsigned char*>(content.data());
    length = static_cast<unsigned int>(content.size());
    return 0;
}

zov::Bytes ZOVASNAny::bytes() const {
    zov::Bytes octets;
    return view(octets) == 0 ? octets : zov::Bytes();
}

int ZOVASNAny::set_value(const unsigned char* octets, unsigned int length) {
    if (!octets && length != 0) return ASN_INVALID_VALUE;
    return set_value(ZOVASNCBuffer(zov::Bytes(octets, length)));
}

int ZOVASNAny::set_value(const ZOVASNCBuffer& octets) {
    ZOVASNCBuffer view = octets;
    return ZOVASNAny::decode_value(view, view.data_len);
}

int ZOVASNAny::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    if (syntax_) return ASN_SPECIFIC_SYNTAX_ESTABLISHED;
    invalidate_value(ASN_INVALIDATE_ALL);
    ZOV_RETURN_IF_ERROR(raw_.consume(in, length));
    set_value_valid();
    return 0;
}

int ZOVASNAny::encode_value(ZOVASNBuffer& out) const {
    if (syntax_) return ASN_SPECIFIC_SYNTAX_ESTABLISHED;
    if (raw_.isSecure()) out.security = ASN_SECURE;
    return out.append(raw_.bytes());
}

int ZOVASNAny::read(ZOVASNCBuffer& in) {
    hookRan_ = false;
    call_preread(in);
    if (rare_ && rare_->anyPreparse) {
        // It may change elements already read, and those above it that are being read do not hear of that.
        noteHook();
        ZOV_RETURN_IF_ERROR(rare_->anyPreparse(this));
    }
    if (syntax_) {
        writesOtherwise_ = true;  // The syntax may be of a class that writes otherwise than it reads.
        return call_postread(in, syntax_->read(in));
    }

    // This read calls the hooks itself, before the preparse and at the very end: the inherited one must not again.
    // It starts the mark of this element afresh, so that the hooks that ran before it are counted again here.
    const bool hooked = hookRan_;
    const int status = readObject(in, false);
    if (hooked) {
        hookRan_ = true;
        unchangedSinceRead_ = false;
    }
    if (status == 0 && present_) generateConstructed_ = constructed_;
    return call_postread(in, status);
}

int ZOVASNAny::write(ZOVASNBuffer& out) const {
    if (rare_ && rare_->anyPreencode) {
        // A write may come from a read under way, which its changes would not reach.
        auto* const self = const_cast<ZOVASNAny*>(this);
        self->noteHook();
        ZOV_RETURN_IF_ERROR(rare_->anyPreencode(self));
    }
    return syntax_ ? syntax_->write(out) : ZOVASNObject::write(out);
}

// The placeholder

ZOVASNNothing::~ZOVASNNothing() = default;
int ZOVASNNothing::decode_value(ZOVASNCBuffer&, unsigned int) { return 0; }
int ZOVASNNothing::encode_value(ZOVASNBuffer&) const { return 0; }
bool ZOVASNNothing::is_valid(bool) const { return true; }
bool ZOVASNNothing::is_present() const { return true; }
int ZOVASNNothing::read(ZOVASNCBuffer&) { return 0; }
int ZOVASNNothing::write(ZOVASNBuffer&) const { return 0; }
