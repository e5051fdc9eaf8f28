// OBJECT IDENTIFIER: the content octets (X.690, 8.19) and the dotted form.
#include <zov/asn1/asnoid.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovmemory.h>

#include "asn1/readstate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

namespace {

constexpr unsigned char kMore = 0x80;

__extension__ using WideArc = unsigned __int128;

/// Takes the sub-identifier at `at`, which the content octets finish, and moves `at` past it. False if it does not fit
/// `Arc`. Sets `padded`, if given, when it starts with 0x80, which adds nothing to its value (X.690, 8.19.2).
template <class Arc>
[[gnu::always_inline]] inline bool takeSubidentifier(const unsigned char*& at, Arc& value, bool* padded) {
    unsigned char octet = *at++;
    value = octet;
    // Most sub-identifiers are one octet.
    if (octet < kMore) return true;
    if (padded && octet == kMore) *padded = true;
    value = octet & 0x7FU;
    do {
        // Another octet follows, since the content ends with a whole sub-identifier: its seven bits must fit.
        if (value >> (sizeof(Arc) * CHAR_BIT - 7) != 0) return false;
        octet = *at++;
        value = value << 7 | (octet & 0x7FU);
    } while (octet & kMore);
    return true;
}

/// Calls `visit` for each arc of content octets that end with a whole sub-identifier. False if one does not fit `Arc`.
/// Sets `padded`, if given, when a sub-identifier starts with 0x80.
template <class Arc, class Visit>
bool forEachArc(zov::Bytes octets, Visit visit, bool* padded = nullptr) {
    if (octets.empty()) return true;
    const unsigned char* at = octets.data();
    const unsigned char* const end = at + octets.size();
    Arc value = 0;
    // The first sub-identifier holds two arcs.
    if (!takeSubidentifier(at, value, padded)) return false;
    const Arc root = value < 80 ? value / 40 : 2;
    visit(root);
    visit(value - 40 * root);
    while (at != end) {
        if (!takeSubidentifier(at, value, padded)) return false;
        visit(value);
    }
    return true;
}

bool endsSubidentifier(unsigned char octet) { return octet < kMore; }

// Under 2, a sub-identifier of 80 or more, there must be a second one.
bool isTwoArcsUnderTwo(zov::Bytes octets) {
    const zov::Bytes leading = octets.first(octets.size() - 1);
    if (std::any_of(leading.begin(), leading.end(), endsSubidentifier)) return false;
    return octets.back() >= 80 ||
           std::any_of(leading.begin(), leading.end(), [](auto octet) { return octet != kMore; });
}

// The most octets that one 32-bit sub-identifier takes.
constexpr unsigned int kLongestSubidentifier = 5;

/// Stores the sub-identifier at `at` and gives the number of octets.
unsigned int storeSubidentifier(unsigned char* at, unsigned int value) {
    // Most arcs take one octet.
    if (value < kMore) {
        *at = static_cast<unsigned char>(value);
        return 1;
    }
    const unsigned int length = (std::bit_width(value | 1) + 6) / 7;
    for (unsigned int i = length; i-- > 0; value >>= 7) at[i] = kMore | (value & 0x7F);
    at[length - 1] &= 0x7F;
    return length;
}

void appendSubidentifier(ZOVASNBuffer& out, unsigned int value) {
    std::array<unsigned char, kLongestSubidentifier> octets;
    out.append(zov::Bytes(octets.data(), storeSubidentifier(octets.data(), value)));
}

/// Appends the arcs that it is called with, with dots between them.
class DottedWriter {
public:
    explicit DottedWriter(ZOVASNBuffer& out) : out_(out) {}

    template <class Arc>
    void operator()(Arc arc) {
        std::array<unsigned char, 40> text;
        auto first = text.end();
        do {
            *--first = static_cast<unsigned char>('0' + arc % 10);
            arc /= 10;
        } while (arc != 0);
        if (started_) *--first = '.';
        started_ = true;
        out_.append(zov::Bytes(first, text.end()));
    }

private:
    ZOVASNBuffer& out_;
    bool started_ = false;
};

template <class Element>
int compareShorterFirst(std::span<const Element> a, std::span<const Element> b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin());
    if (inA == a.end()) return 0;
    return *inA < *inB ? -1 : 1;
}

}  // namespace

ZOVASNObjectID::ZOVASNObjectID(const ZOVASNCBuffer& arcs, ZOVASNSecurityType security) : ZOVASNObjectID(security) {
    set_value(arcs);
}

ZOVASNObjectID::~ZOVASNObjectID() {
    if (onHeap()) zov_free(heap_);
}

// Keeps the content. A source that lies inside it never needs more room, so it is not moved from under its reader.
void ZOVASNObjectID::reserve(std::size_t words) {
    if (words <= capacity_) return;
    const unsigned int capacity = ZOVASNCBuffer::checkedLength(std::max<std::size_t>(words, 2UL * capacity_));
    void* const block = zov_realloc(onHeap() ? heap_ : nullptr, capacity * sizeof(unsigned int));
    if (!onHeap()) std::memcpy(block, inline_, sizeof inline_);
    heap_ = static_cast<unsigned int*>(block);
    capacity_ = capacity;
}

void ZOVASNObjectID::appendWide(zov::Bytes octets) {
    const unsigned int length = ZOVASNCBuffer::checkedLength(count_ + octets.size());
    reserve(length / sizeof(unsigned int) + 1);
    std::memcpy(reinterpret_cast<unsigned char*>(words()) + count_, octets.data(), octets.size());
    count_ = length;
    wide_ = true;
}

int ZOVASNObjectID::emptyi() {
    if (count_ != 0) invalidate_encoding();
    count_ = 0;
    wide_ = false;
    return 0;
}

int ZOVASNObjectID::decodeContent(zov::Bytes octets) {
    if (octets.empty()) return ASN_NO_MORE_DATA;
    if (!endsSubidentifier(octets.back())) return ASN_INVALID_ENCODING;

    // There is at most one arc more than there are octets, so a short identifier needs no counting.
    if (octets.size() >= capacity_) reserve(1 + std::count_if(octets.begin(), octets.end(), endsSubidentifier));
    unsigned int* const first = words();
    unsigned int* next = first;
    bool padded = false;
    if (!forEachArc<unsigned int>(
            octets, [&next](unsigned int arc) { *next++ = arc; }, &padded)) {
        if (isTwoArcsUnderTwo(octets)) return ASN_INVALID_ENCODING;
        appendWide(octets);  // Written back as they are.
        return 0;
    }
    // The arcs are checked as they come, rather than the octets first: only a lone sub-identifier gives two arcs, and
    // it gives 2 as the first one from 80 on. Until count_ is set, what was stored is not the value.
    if (next - first == 2) {
        if (first[0] == 2) return ASN_INVALID_ENCODING;
        zov::ReadState::writesOtherwise(*this);  // Writing takes three arcs at least.
    }
    // Writing gives each sub-identifier in the fewest octets.
    if (padded) zov::ReadState::writesOtherwise(*this);
    count_ = static_cast<unsigned int>(next - first);
    return 0;
}

int ZOVASNObjectID::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    invalidate_value(ASN_INVALIDATE_ALL);
    ZOVASNObjectID::emptyi();
    if (length > in.data_len) return ASN_NO_MORE_DATA;
    ZOV_RETURN_IF_ERROR(decodeContent(in.bytes().first(length)));
    in.advance(length);
    set_value_valid();
    return 0;
}

int ZOVASNObjectID::encode_value(ZOVASNBuffer& out) const {
    if (!is_present()) return ASN_VALUE_NOT_SET;
    if (wide_) return out.append(wideOctets());

    const zov::Arcs arcs = ownArcs();
    if (arcs.size() < 3) return kTooFewArcs;
    if (arcs[0] > 2) return kBadFirstArc;
    if (arcs[0] < 2 && arcs[1] > 39) return kBadSecondArc;
    if (arcs[1] > UINT_MAX - 80) return ASN_VALUE_OVERFLOW;
    // Room for the longest encoding, so that the buffer grows once at most; what is not used is given back.
    const unsigned int start = out.data_len;
    unsigned char* const first = out.appendUninitialized(kLongestSubidentifier * (arcs.size() - 1));
    unsigned char* next = first + storeSubidentifier(first, 40 * arcs[0] + arcs[1]);
    for (const unsigned int arc : arcs.subspan(2)) next += storeSubidentifier(next, arc);
    out.truncate(start + static_cast<unsigned int>(next - first));
    return 0;
}

int ZOVASNObjectID::set_value(const unsigned int* arcs, unsigned int count) {
    if (!arcs && count != 0) return ASN_INVALID_VALUE;
    return set_value(zov::Arcs(arcs, count));
}

int ZOVASNObjectID::set_value(zov::Arcs arcs) {
    return set_value(ZOVASNCBuffer(zov::Bytes(reinterpret_cast<const unsigned char*>(arcs.data()), arcs.size_bytes())));
}

// The arcs are copied as bytes, since a view need not be aligned.
int ZOVASNObjectID::set_value(const ZOVASNCBuffer& arcs) {
    invalidate_value(ASN_INVALIDATE_ALL);
    const unsigned int count = arcs.data_len / sizeof(unsigned int);
    reserve(count);
    if (count != 0) std::memmove(words(), arcs.data, count * sizeof(unsigned int));
    count_ = count;
    wide_ = false;
    set_value_valid();
    return 0;
}

int ZOVASNObjectID::set_value(const unsigned char* octets, unsigned int length) {
    if (!octets && length != 0) return ASN_INVALID_VALUE;
    ZOVASNCBuffer view(zov::Bytes(octets, length));
    return decode_value(view, length);
}

int ZOVASNObjectID::set_value(const char* name) { return ZOVASNOID::string2oid(*this, name) ? 0 : ASN_CANT_CONVERT; }

int ZOVASNObjectID::append_subident(unsigned int arc) {
    if (!is_present()) emptyi();
    invalidate_encoding();
    if (wide_) {
        ZOVASNBuffer octets;
        appendSubidentifier(octets, arc);
        appendWide(octets.bytes());
    } else {
        reserve(count_ + 1UL);
        words()[count_++] = arc;
    }
    set_value_valid();
    return 0;
}

int ZOVASNObjectID::set_default_value(const unsigned int* arcs, unsigned int count) {
    return install_default<ZOVASNObjectID>(arcs, count);
}

int ZOVASNObjectID::get_value(unsigned int*& arcs, unsigned int& count) const {
    const ZOVASNObjectID* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    if (holder->wide_) return ASN_VALUE_OVERFLOW;
    // A write through the pointer is a change of the value, as for ZOVASNInteger::get_value.
    zov::ReadState::handOutForWriting(*holder);
    arcs = holder->words();
    count = holder->count_;
    return 0;
}

zov::Arcs ZOVASNObjectID::arcs() const {
    const ZOVASNObjectID* const holder = value_or_default(*this);
    return holder && !holder->wide_ ? holder->ownArcs() : zov::Arcs();
}

int ZOVASNObjectID::get_value(ZOVASNBuffer& out) const {
    const ZOVASNObjectID* const holder = value_or_default(*this);
    return holder ? holder->encode_value(out) : ASN_VALUE_NOT_SET;
}

bool ZOVASNObjectID::is_equal(const unsigned int* arcs, unsigned int count) const {
    // An absent object has no arcs of its own, whatever it held before.
    if (!is_present()) return count == 0 && is_defaultable();
    return !wide_ && count == count_ && std::equal(arcs, arcs + count, words());
}

bool ZOVASNObjectID::is_equal(zov::Arcs arcs) const {
    return is_equal(arcs.data(), ZOVASNCBuffer::checkedLength(arcs.size()));
}

int ZOVASNObjectID::compare(const ZOVASNObjectID& a, const ZOVASNObjectID& b) {
    const ZOVASNObjectID* const first = value_or_default(a);
    const ZOVASNObjectID* const second = value_or_default(b);
    if (!first || !second) return std::clamp(ZOVASNObject::compare(a, b), -1, 1);
    // Ordering a mixed pair by its encodings would not be transitive, and identifiers are keys of maps.
    if (first->wide_ != second->wide_) return first->wide_ ? 1 : -1;
    if (first->wide_) return compareShorterFirst(first->wideOctets(), second->wideOctets());
    return compareShorterFirst(first->ownArcs(), second->ownArcs());
}

int ZOVASNObjectID::display(ZOVASNBuffer& out) const {
    const ZOVASNObjectID* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    DottedWriter writer(out);
    if (!holder->wide_) {
        for (const unsigned int arc : holder->ownArcs()) writer(arc);
        return 0;
    }
    const unsigned int before = out.data_len;
    if (forEachArc<WideArc>(holder->wideOctets(), writer)) return 0;
    out.truncate(before);
    return ASN_VALUE_OVERFLOW;
}

int ZOVASNObjectID::display_name(ZOVASNBuffer& out) const {
    const char* const name = ZOVASNOID::oid2String(*this);
    return name ? out.append(name) : ASN_CANT_CONVERT;
}

// Dotted forms and names are ASCII, which is IA5 already.
int ZOVASNObjectID::display_printable(ZOVASNBuffer& out) const { return display(out); }
int ZOVASNObjectID::display_name_printable(ZOVASNBuffer& out) const { return display_name(out); }

std::ostream& ZOVASNObjectID::dump(std::ostream& out) const {
    ZOVASNBuffer text;
    const bool named = display_name(text) == 0;
    if (named) text.append(" (");
    display(text);
    if (named) text.append(")");
    return out << zov::asText(text.bytes());
}
