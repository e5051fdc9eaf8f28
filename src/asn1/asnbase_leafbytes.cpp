// The storage of a leaf's octets.
#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovmemory.h>

#include <algorithm>
#include <cstring>

namespace zov {

// All of the storage is wiped: what an earlier, longer value left there may date from before it became secure.
void LeafBytes::release() noexcept {
    if (isBorrowed()) return;
    if (secure_) explicit_bzero(data(), capacity_ + 1UL);
    if (onHeap()) zov_free(heap_);
}

// `content` may lie in the old storage.
void LeafBytes::reallocate(unsigned int capacity, Bytes content) {
    auto* const block = static_cast<unsigned char*>(zov_malloc(capacity + 1UL));
    std::copy(content.begin(), content.end(), block);
    release();
    heap_ = block;
    capacity_ = capacity;
}

void LeafBytes::borrow(Bytes octets) noexcept {
    release();
    heap_ = const_cast<unsigned char*>(octets.data());
    size_ = static_cast<unsigned int>(octets.size());
    capacity_ = kBorrowed;
}

// The lender's octets stay where they are, and may still be the source of what comes next.
void LeafBytes::forgetBorrowed() noexcept {
    capacity_ = kInlineCapacity;
    size_ = 0;
    inline_[0] = 0;
}

void LeafBytes::own() {
    if (!isBorrowed()) return;
    const Bytes borrowed = bytes();
    forgetBorrowed();
    assign(borrowed);
}

void LeafBytes::assign(Bytes source) {
    // Most values fit the inline storage. While it is in use, nothing is borrowed, and outside secure storage nothing
    // is left to wipe, so the copy is all there is to do.
    if (source.size() <= kInlineCapacity && capacity_ == kInlineCapacity && !secure_) {
        if (!source.empty()) std::memmove(inline_, source.data(), source.size());
        size_ = static_cast<unsigned int>(source.size());
        inline_[size_] = 0;
        return;
    }
    if (isBorrowed()) forgetBorrowed();
    const unsigned int size = ZOVASNCBuffer::checkedLength(source.size());
    if (size > capacity_) {
        reallocate(size, source);
    } else {
        if (size != 0) std::memmove(data(), source.data(), size);
        if (secure_ && size < size_) explicit_bzero(data() + size, size_ - size);
    }
    size_ = size;
    data()[size] = 0;
}

int LeafBytes::consume(ZOVASNCBuffer& in, unsigned int length) {
    if (length > in.data_len) return ASN_NO_MORE_DATA;
    if (in.isSecure()) secure_ = true;
    assign(in.bytes().first(length));
    in.advance(length);
    return 0;
}

void LeafBytes::append(Bytes source) {
    const unsigned int before = size_;
    resize(ZOVASNCBuffer::checkedLength(before + source.size()));
    std::copy(source.begin(), source.end(), data() + before);
}

// Doubling keeps a string of many segments linear.
void LeafBytes::resize(unsigned int size) {
    if (isBorrowed()) {
        const Bytes borrowed = bytes();
        forgetBorrowed();
        assign(borrowed.first(std::min<size_t>(size, borrowed.size())));
    }
    if (ZOVASNCBuffer::checkedLength(size) > capacity_) {
        reallocate(std::clamp(2U * capacity_, size, ZOVASNCBuffer::kMaxLength), bytes());
    }
    if (size > size_) {
        std::memset(data() + size_, 0, size - size_);
    } else if (secure_) {
        explicit_bzero(data() + size, size_ - size);
    }
    size_ = size;
    data()[size] = 0;
}

}  // namespace zov
