// The copy-on-write buffers.
#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <exception>
#include <iomanip>
#include <utility>

namespace {

// Keeps bytes in reference-counted bodies that several buffers may hold at once, and separates
// them when one is changed. Assignment shares the other buffer's body and raises its count; a
// change goes through a temporary ZOVFastBufferToucher, which first gives the buffer a body of its
// own and lets go of the old one when the statement ends. A ZOVFastBuffer with shared_ set skips
// that separation, so its changes reach all holders of the body. The sensitive mark lives in the
// body too, and setting it makes no copy.
constexpr char kSource[] = "src/zovbuffer";

void release(ZOVBufferAttributes* body) noexcept {
    // The count as it stood before the decrement: 1 means that this was the last holder.
    if (body->useCount.decrement() == 1) delete body;
}

zov::Bytes rangeOf(unsigned long count, const unsigned char* source) {
    // A null source gives an empty range whatever the count says, so callers need only test for
    // empty().
    return source ? zov::Bytes(source, ZOVASNCBuffer::checkedLength(count)) : zov::Bytes();
}

const unsigned char* asUnsigned(const char* source) { return reinterpret_cast<const unsigned char*>(source); }

ZOVASNBuffer copyOf(zov::Bytes source, ZOVASNSecurityType type) {
    // The security type is set before the bytes go in, so that a sensitive copy is marked from its
    // first byte.
    ZOVASNBuffer copy(type);
    copy.append(source);
    return copy;
}

}  // namespace

// The scope of one change: gives the buffer a body that it may write to. The body it had stays alive until the end
// of the scope, since the bytes being added may lie in it.
class ZOVFastBufferToucher {
public:
    enum class Content { kKeep, kDiscard };

    explicit ZOVFastBufferToucher(ZOVBuffer& buffer, Content content = Content::kKeep) : body_(buffer.body_) {
        // A sole holder is changed in place, and so is a buffer in shared mode, however many
        // others hold the body.
        if (buffer.shared_ || body_->useCount.value() == 1) return;
        // A change that replaces everything need not copy the old bytes first; the security type
        // is carried over either way.
        const zov::Bytes kept = content == Content::kKeep ? buffer.bytes() : zov::Bytes();
        // The new body is built before the exchange, so if memory runs out here the buffer still
        // has its old one. The old body's count is not lowered yet: this scope now holds that
        // reference.
        previous_ = std::exchange(body_, new ZOVBufferAttributes{copyOf(kept, body_->buffer.security)});
    }
    // After a failed change the buffer gets its old body back.
    ~ZOVFastBufferToucher() {
        // Null when the change was made in place: there is nothing to let go, and nothing to go
        // back to.
        if (!previous_) return;
        // After the swap previous_ is the half-changed new body, so the release below deletes that
        // one and the old body keeps its count.
        if (std::uncaught_exceptions() > exceptions_) std::swap(body_, previous_);
        release(previous_);
    }
    // A copy would release previous_ a second time.
    ZOVFastBufferToucher(const ZOVFastBufferToucher&) = delete;
    ZOVFastBufferToucher& operator=(const ZOVFastBufferToucher&) = delete;

    ZOVASNBuffer* operator->() const { return &body_->buffer; }

private:
    // A reference to the buffer's own pointer, so that exchanging it here rebinds the buffer
    // itself.
    ZOVBufferAttributes*& body_;
    ZOVBufferAttributes* previous_ = nullptr;
    // Compared with the count at the end, not with zero: a change made while another exception
    // unwinds starts at 1, and has failed only if it ends at 2.
    int exceptions_ = std::uncaught_exceptions();
};

ZOVBuffer::ZOVBuffer() : body_(new ZOVBufferAttributes{ZOVASNBuffer()}) {}
ZOVBuffer::ZOVBuffer(ZOVASNBuffer&& owned) : body_(new ZOVBufferAttributes{std::move(owned)}) {}
ZOVBuffer::ZOVBuffer(zov::Bytes source, ZOVASNSecurityType type) : ZOVBuffer(copyOf(source, type)) {}
ZOVBuffer::ZOVBuffer(unsigned long count, const unsigned char* source) : ZOVBuffer(rangeOf(count, source)) {}
ZOVBuffer::ZOVBuffer(unsigned long count, const char* source) : ZOVBuffer(count, asUnsigned(source)) {}
ZOVBuffer::ZOVBuffer(const ZOVString& text) : ZOVBuffer(zov::asBytes(text.view())) {}
ZOVBuffer::ZOVBuffer(const ZOVASNCBuffer& view) : ZOVBuffer(rangeOf(view.data_len, view.data), view.security) {}

// Empties the caller's pointer as well: the content moves into the new body and the object left
// behind is deleted. A null pointer gives an empty buffer.
ZOVBuffer::ZOVBuffer(std::unique_ptr<ZOVASNBuffer>& owned) : ZOVBuffer() {
    if (owned) body_->buffer = std::move(*owned);
    owned.reset();
}

ZOVBuffer::~ZOVBuffer() { release(body_); }

const ZOVASNBuffer& ZOVBuffer::get() const { return body_->buffer; }
unsigned long ZOVBuffer::size() const { return body_->buffer.data_len; }
unsigned int ZOVBuffer::getLength() const { return body_->buffer.data_len; }
const unsigned char* ZOVBuffer::getValue() const { return body_->buffer.data; }
bool ZOVBuffer::isSensitiveData() const { return body_->buffer.isSecure(); }

const unsigned char* ZOVBuffer::getValue(unsigned int n) const {
    body_->buffer.isValid(n);
    return body_->buffer.data;
}

const unsigned char& ZOVBuffer::getReference(unsigned int index) const {
    // A negative index arrives as a huge unsigned number. It must be caught before the addition
    // below, where 4294967295 + 1 would wrap to 0 and ask for no bytes at all.
    if (index > ZOVASNCBuffer::kMaxLength) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "index < 0");
    // Reading index 4 needs 5 valid bytes, hence the 1 added for the length check.
    return getValue(index + 1)[index];
}

const unsigned char& ZOVBuffer::operator[](unsigned int index) const { return getReference(index); }

int ZOVBuffer::compare(const ZOVBuffer& other) const { return compare(other.body_->buffer); }

int ZOVBuffer::compare(const ZOVASNCBuffer& other) const {
    // A view that has a length but no data cannot be compared byte by byte, so at equal lengths
    // this buffer counts as the greater.
    if (!other.data && !empty() && other.data_len == getLength()) return 1;
    return ZOVASNCBuffer::compare(body_->buffer, other);
}

int ZOVBuffer::write(ZOVASNBuffer& out) const {
    // Marks the target before the bytes arrive. A target that is already secure is not unmarked by
    // plain data.
    if (isSensitiveData()) out.security = ASN_SECURE;
    return out.assign(bytes());
}

ZOVBuffer& ZOVBuffer::operator=(const ZOVBuffer& other) {
    if (this == &other || body_ == other.body_) return *this;
    const bool wasSensitive = isSensitiveData();
    // The new body gains its reference before the old one loses its own, so a body still in use
    // never reaches zero.
    other.body_->useCount.increment();
    release(std::exchange(body_, other.body_));
    // A sensitive buffer stays sensitive after taking plain content. The body is now held jointly,
    // so `other` reports itself sensitive from here on as well.
    if (wasSensitive) setSensitiveData();
    return *this;
}

ZOVBuffer& ZOVBuffer::operator+=(const ZOVBuffer& other) {
    // An empty operand is skipped, which saves separating a shared body for nothing, unless it is
    // sensitive: then append still gets to see it.
    if (!other.empty() || other.isSensitiveData()) ZOVFastBufferToucher(*this)->append(other.get());
    return *this;
}

ZOVBuffer& ZOVBuffer::assign(unsigned long count, const unsigned char* source) {
    const zov::Bytes range = rangeOf(count, source);
    // An empty range leaves the old content in place: assign(0, p) does not empty the buffer,
    // clear() does.
    if (!range.empty()) ZOVFastBufferToucher(*this, ZOVFastBufferToucher::Content::kDiscard)->assign(range);
    return *this;
}

ZOVBuffer& ZOVBuffer::append(unsigned long count, const unsigned char* source) {
    const zov::Bytes range = rangeOf(count, source);
    if (!range.empty()) ZOVFastBufferToucher(*this)->append(range);
    return *this;
}

ZOVBuffer& ZOVBuffer::append(unsigned char byte) {
    ZOVFastBufferToucher(*this)->append(byte);
    return *this;
}

ZOVBuffer& ZOVBuffer::assign(unsigned long count, const char* source) { return assign(count, asUnsigned(source)); }
ZOVBuffer& ZOVBuffer::append(unsigned long count, const char* source) { return append(count, asUnsigned(source)); }
ZOVBuffer& ZOVBuffer::append(const ZOVBuffer& other) { return *this += other; }
ZOVBuffer& ZOVBuffer::append(char byte) { return append(static_cast<unsigned char>(byte)); }

void ZOVBuffer::clear() { ZOVFastBufferToucher(*this, ZOVFastBufferToucher::Content::kDiscard)->clear(); }

// Tests first, so that threads may share a body that is already marked.
void ZOVBuffer::setSensitiveData() {
    // Written without a toucher, so the other holders of this body become sensitive too.
    if (!body_->buffer.isSecure()) body_->buffer.security = ASN_SECURE;
}

void ZOVBuffer::truncate(unsigned int n) { ZOVFastBufferToucher(*this)->truncate(n); }

std::ostream& ZOVBuffer::dump(std::ostream& out) const {
    const char fill = out.fill('0');
    out << std::hex;
    for (unsigned int i = 0; i < getLength(); ++i) {
        // Breaks the line before each group of 16, the first included: 20 bytes give an empty
        // start, a line of 16 and a line of 4.
        if (i % 16 == 0) out << std::endl;
        // The width lasts for one output only and so is set for each byte. Without the cast the
        // byte would print as a character.
        out << std::setw(2) << static_cast<int>(bytes()[i]);
    }
    out.fill(fill);
    out.unsetf(std::ios::hex);
    return out;
}

// Only sets memory aside; the length stays 0, unlike the constructor below, which makes n bytes.
ZOVFastBuffer::ZOVFastBuffer(unsigned long n) { body_->buffer.reserve(n); }

ZOVFastBuffer::ZOVFastBuffer(unsigned long n, unsigned char fill) {
    // Needs no toucher, since the body was made a moment ago and has no other holder.
    std::fill_n(body_->buffer.appendUninitialized(n), n, fill);
}

ZOVFastBuffer::~ZOVFastBuffer() = default;

bool ZOVFastBuffer::operator==(const ZOVFastBuffer& other) const { return compare(other) == 0; }
bool ZOVFastBuffer::operator!=(const ZOVFastBuffer& other) const { return compare(other) != 0; }
bool ZOVFastBuffer::operator<(const ZOVFastBuffer& other) const { return compare(other) < 0; }
bool ZOVFastBuffer::operator>(const ZOVFastBuffer& other) const { return compare(other) > 0; }
bool ZOVFastBuffer::operator<=(const ZOVFastBuffer& other) const { return compare(other) <= 0; }
bool ZOVFastBuffer::operator>=(const ZOVFastBuffer& other) const { return compare(other) >= 0; }

ZOVFastBuffer ZOVFastBuffer::operator+(const ZOVFastBuffer& other) const { return ZOVFastBuffer(*this) += other; }

ZOVFastBuffer& ZOVFastBuffer::operator=(const ZOVFastBuffer& other) {
    if (this == &other || body_ == other.body_) return *this;
    // The mode comes along with the body: a copy of a shared buffer also writes in place.
    shared_ = other.shared_;
    ZOVBuffer::operator=(other);
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::operator+=(const ZOVFastBuffer& other) { return append(other.get()); }

ZOVFastBuffer& ZOVFastBuffer::assign(const unsigned char* source, unsigned long count) {
    // Count first picks the overload of ZOVBuffer; in the order of the parameters the method would
    // call itself.
    assign(count, source);
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::assign(const char* source, unsigned long count) {
    return assign(asUnsigned(source), count);
}

ZOVFastBuffer& ZOVFastBuffer::assign(const ZOVASNCBuffer& source) { return assign(source, source.data_len); }

ZOVFastBuffer& ZOVFastBuffer::assign(const ZOVASNCBuffer& source, unsigned long n) {
    // Read before the change, because `source` may be this buffer's own body, which the assignment
    // may replace.
    const bool secure = source.isSecure();
    assign(source.data, std::min<unsigned long>(n, source.data_len));
    if (secure) setSensitiveData();
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::assign(const ZOVBuffer& source, unsigned long n) { return assign(source.get(), n); }

ZOVFastBuffer& ZOVFastBuffer::assignAt(unsigned int index, unsigned char value) {
    // Called for its range check alone. It comes first so that a bad index throws before a shared
    // body is copied.
    getReference(index);
    getMutableUnsafePtr()[index] = value;
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::assignAt(unsigned int index, char value) {
    return assignAt(index, static_cast<unsigned char>(value));
}

ZOVFastBuffer& ZOVFastBuffer::assignAt(unsigned int index, unsigned int value) {
    // Only the low eight bits are kept: 0x141 stores 0x41.
    return assignAt(index, static_cast<unsigned char>(value));
}

ZOVFastBuffer& ZOVFastBuffer::assignAt(unsigned int index, int value) {
    return assignAt(index, static_cast<unsigned char>(value));
}

ZOVFastBuffer& ZOVFastBuffer::append(const unsigned char* source, unsigned long count) {
    append(count, source);
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::append(const char* source, unsigned long count) {
    return append(asUnsigned(source), count);
}

ZOVFastBuffer& ZOVFastBuffer::append(const ZOVFastBuffer& source) { return append(source.get()); }

ZOVFastBuffer& ZOVFastBuffer::append(const ZOVASNCBuffer& source) { return append(source, source.data_len); }

ZOVFastBuffer& ZOVFastBuffer::append(const ZOVASNCBuffer& source, unsigned long n) {
    // The smaller length is taken before the cast narrows it: for 4294967297 and a source of 10
    // bytes this gives 10, where casting n first would give 1.
    ZOVFastBufferToucher(*this)->append(source, static_cast<unsigned int>(std::min<unsigned long>(n, source.data_len)));
    return *this;
}

ZOVFastBuffer& ZOVFastBuffer::append(const ZOVBuffer& source, unsigned long n) { return append(source.get(), n); }

ZOVFastBuffer& ZOVFastBuffer::prepend(const ZOVFastBuffer& source) {
    ZOVFastBufferToucher(*this)->prepend(source.get());
    return *this;
}

void ZOVFastBuffer::resize(unsigned long n) { ZOVFastBufferToucher(*this)->resize(n); }
void ZOVFastBuffer::crop(unsigned int start, unsigned int end) { ZOVFastBufferToucher(*this)->crop(start, end); }
void ZOVFastBuffer::crop(unsigned int start) { ZOVFastBufferToucher(*this)->crop(start); }
// The toucher is gone once this returns, so the pointer is private only until the buffer is next
// copied or changed. Ask for it again after either.
unsigned char* ZOVFastBuffer::getMutableUnsafePtr() { return ZOVFastBufferToucher(*this)->data; }
// From now on changes skip the copy and show in each buffer that holds this body.
void ZOVFastBuffer::setShared() { shared_ = true; }
std::ostream& ZOVFastBuffer::display(std::ostream& out) const { return dump(out); }
std::ostream& ZOVFastBuffer::operator<<(std::ostream& out) const { return dump(out); }
