// The byte view and the growable buffer.
#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovmemory.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSource[] = "asnbase";
constexpr unsigned long kSmallestBlock = 24;  // What malloc hands out anyway.

// Pointers into different blocks may be compared only as numbers.
uintptr_t address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

zov::Bytes nonNull(const void* bytes, unsigned long length) {
    if (!bytes) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "d == NULL");
    return {static_cast<const unsigned char*>(bytes), length};
}

[[noreturn]] void throwOutOfBounds() { ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "isValid() failed bounds check"); }

}  // namespace

void ZOVASNCBuffer::throwTooLong() { ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "Length < 0"); }

ZOVASNCBuffer::ZOVASNCBuffer(const unsigned char* bytes, unsigned int length, ZOVASNSecurityType type)
    : ZOVASNCBuffer(nonNull(bytes, length), type) {}

ZOVASNCBuffer::ZOVASNCBuffer(const unsigned int* words, unsigned int count, ZOVASNSecurityType type)
    : ZOVASNCBuffer(nonNull(words, count * sizeof *words), type) {}

ZOVASNCBuffer::ZOVASNCBuffer(const ZOVASNCBuffer& other, unsigned int n)
    : ZOVASNCBuffer(zov::Bytes(other.data, n), other.security) {
    if (n > other.data_len) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "underflow");
}

void ZOVASNCBuffer::resize(unsigned long n) {
    if (address(data) < address(init_data) || address(data) + data_len > address(init_data) + init_data_len) {
        init_data = data;
        init_data_len = data_len;
    }
    if (n > init_data_len - (address(data) - address(init_data))) {
        ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "Length > init_data_len");
    }
    data_len = static_cast<unsigned int>(n);
}

void ZOVASNCBuffer::set(unsigned char* bytes, unsigned int length) { *this = ZOVASNCBuffer(bytes, length, security); }

void ZOVASNCBuffer::reset() {
    data = init_data;
    data_len = init_data_len;
}

void ZOVASNCBuffer::isValid(unsigned char* at, unsigned int n) const {
    if (n == 0) return;
    const uintptr_t offset = address(at) - address(data);
    if (!data || offset > data_len || n > data_len - offset) throwOutOfBounds();
}

void ZOVASNCBuffer::isValid(unsigned int n) const { isValid(data, n); }

int ZOVASNCBuffer::compare(const ZOVASNCBuffer& a, const ZOVASNCBuffer& b) noexcept {
    if (a.data_len != b.data_len) return a.data_len < b.data_len ? -1 : 1;
    if (a.data == b.data || a.data_len == 0) return 0;
    if (!a.data || !b.data) return -1;
    return std::memcmp(a.data, b.data, a.data_len);
}

ZOVASNBuffer::ZOVASNBuffer(unsigned int n, ZOVASNSecurityType type) : ZOVASNCBuffer(type) { extend(n); }

ZOVASNBuffer::ZOVASNBuffer(ZOVASNBuffer&& other) noexcept { *this = std::move(other); }

ZOVASNBuffer& ZOVASNBuffer::operator=(ZOVASNBuffer&& other) noexcept {
    if (this == &other) return *this;
    const bool wasSecure = isSecure();
    if (block_) freeBlock();
    ZOVASNCBuffer::operator=(other);
    if (wasSecure) security = ASN_SECURE;
    capacity_ = other.capacity_;
    block_ = other.block_;
    other.detach();
    return *this;
}

// The whole block is wiped, since bytes that were cut off still lie beyond the content.
void ZOVASNBuffer::freeBlock() noexcept {
    if (isSecure()) explicit_bzero(block_, capacity_);
    zov_free(block_);
}

int ZOVASNBuffer::clear() noexcept {
    if (isSecure() && block_) explicit_bzero(block_, capacity_);
    data = block_;
    data_len = 0;
    return 0;
}

void ZOVASNBuffer::detach() noexcept {
    init_data = data = block_ = nullptr;
    init_data_len = data_len = capacity_ = 0;
}

bool ZOVASNBuffer::holds(const unsigned char* byte) const noexcept {
    return address(byte) - address(block_) < capacity_;
}

// A secure block never goes to realloc, which could leave a copy behind. Neither does one whose view was pointed at
// foreign bytes: those become the content of the new block.
void ZOVASNBuffer::reallocate(unsigned long capacity) {
    size_t offset = address(data) - address(block_);
    const bool ownContent = offset <= capacity_ && data_len <= capacity_ - offset;
    if (ownContent && !isSecure()) {
        block_ = static_cast<unsigned char*>(zov_realloc(block_, capacity));
    } else {
        const zov::Bytes kept = ownContent ? zov::Bytes(block_, capacity_) : bytes();
        capacity = std::max(capacity, kept.size());
        auto* const fresh = static_cast<unsigned char*>(zov_calloc(capacity, 1));
        std::copy(kept.begin(), kept.end(), fresh);
        if (block_) freeBlock();
        block_ = fresh;
        if (!ownContent) offset = 0;
    }
    init_data = block_;
    init_data_len = capacity_ = static_cast<unsigned int>(capacity);
    data = block_ + offset;
}

// Doubling keeps a run of appends linear; one large append gets just what it needs.
void ZOVASNBuffer::grow(unsigned long more) {
    const unsigned long offset = address(data) - address(block_);
    const unsigned long needed = checkedLength((offset <= capacity_ ? offset : 0) + data_len + checkedLength(more));
    reallocate(std::max({needed, kSmallestBlock, std::min<unsigned long>(2UL * capacity_, kMaxLength)}));
}

int ZOVASNBuffer::extend(unsigned int n) {
    const unsigned long needed = checkedLength(0UL + capacity_ + checkedLength(n));
    reallocate(std::min<unsigned long>((needed | 63) + 1, kMaxLength));
    return 0;
}

void ZOVASNBuffer::resize(unsigned long n) {
    if (n > data_len) reserve(n - data_len);
    data_len = static_cast<unsigned int>(n);
}

void ZOVASNBuffer::truncate(unsigned int n) { data_len = std::min(data_len, n); }

void ZOVASNBuffer::crop(unsigned int start, unsigned int end) {
    if (start > end) throwOutOfBounds();
    isValid(start);
    truncate(end);
    crop(start);
}

void ZOVASNBuffer::crop(unsigned int start) {
    isValid(start);
    if (start > data_len) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "start > data_len");
    if (start == 0) return;
    data_len -= start;
    std::memmove(data, data + start, data_len);
}

int ZOVASNBuffer::assign(zov::Bytes source) {
    const unsigned int length = checkedLength(source.size());
    if (length > capacity_ && !block_) {
        grow(length);  // Nothing to keep, to wipe, or for the source to lie in.
    } else if (length > capacity_) {
        // The source may lie in the block that this one replaces.
        ZOVASNBuffer larger(security);
        larger.append(source);
        *this = std::move(larger);
        return 0;
    }
    if (length != 0) std::memmove(block_, source.data(), length);
    if (isSecure() && block_) explicit_bzero(block_ + length, capacity_ - length);
    data = block_;
    data_len = length;
    return 0;
}

int ZOVASNBuffer::append(zov::Bytes source) {
    if (source.empty()) return 0;
    const unsigned char* from = source.data();
    if (source.size() > room()) {
        const bool own = holds(from);
        const size_t offset = address(from) - address(block_);
        grow(source.size());
        if (own) from = block_ + offset;
    }
    std::memmove(data + data_len, from, source.size());
    data_len += static_cast<unsigned int>(source.size());
    return 0;
}

int ZOVASNBuffer::append(const char* text) { return append(zov::asBytes(zov::textOf(text))); }

int ZOVASNBuffer::append(const ZOVString& text) { return append(zov::asBytes(text.view())); }

int ZOVASNBuffer::append(const ZOVASNCBuffer& source, unsigned int n) {
    if (source.isSecure()) security = ASN_SECURE;
    return append(source.bytes().first(std::min(n, source.data_len)));
}

int ZOVASNBuffer::append_int(long number) { return append(zov::asBytes(std::to_string(number))); }

int ZOVASNBuffer::prepend(const ZOVASNCBuffer& source) {
    const unsigned int before = data_len;
    append(source);
    std::rotate(data, data + before, data + data_len);
    return 0;
}
