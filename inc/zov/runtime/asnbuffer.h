// The byte view that decoders consume and the growable buffer that encoders fill.
//
// Lengths are below 2^31. A count or range that does not fit throws ZOVASNException with ASN_NO_MEMORY and changes
// nothing. Neither class locks.
#pragma once

#include <zov/runtime/zovapi.h>

class ZOVString;

namespace zov {

/// Whether the end-of-contents octets, which close an element of the indefinite length form, come first in `in`: two
/// zero octets (X.690, 8.1.5).
constexpr bool atEndOfContents(Bytes in) noexcept { return in.size() >= 2 && in[0] == 0 && in[1] == 0; }

}  // namespace zov

/// Storage of the secure type is wiped before it is emptied, moved or freed.
enum ZOVASNSecurityType { ASN_NORMAL = 0, ASN_SECURE = 1 };

/// A read cursor over bytes that belong to somebody else. Copying a view copies no bytes.
class ZOV_API ZOVASNCBuffer {
public:
    static constexpr unsigned int kMaxLength = 0x7FFFFFFF;

    explicit ZOVASNCBuffer(ZOVASNSecurityType type = ASN_NORMAL) noexcept : security(type) {}
    /// `bytes` must not be null, even for length 0.
    ZOVASNCBuffer(const unsigned char* bytes, unsigned int length, ZOVASNSecurityType type = ASN_NORMAL);
    /// The storage of `count` words, as bytes.
    ZOVASNCBuffer(const unsigned int* words, unsigned int count, ZOVASNSecurityType type = ASN_NORMAL);
    /// The first `n` unread bytes of another view.
    ZOVASNCBuffer(const ZOVASNCBuffer& other, unsigned int n);
    /// Any range, the empty one included.
    explicit ZOVASNCBuffer(zov::Bytes range, ZOVASNSecurityType type = ASN_NORMAL) : security(type) {
        init_data_len = data_len = checkedLength(range.size());
        init_data = data = const_cast<unsigned char*>(range.data());
    }

    /// Sets the length, up to the end of the range that the view was given.
    virtual void resize(unsigned long n);
    virtual unsigned long size() const { return data_len; }
    virtual unsigned int getLength() const { return data_len; }
    virtual const unsigned char* getValue() const { return data; }
    virtual unsigned char* getMutableUnsafePtr() { return data; }
    virtual void set(unsigned char* bytes, unsigned int length);
    /// Moves the cursor back to the start of the range.
    virtual void reset();
    /// Throw unless `n` bytes at `at`, or at the cursor, are among the unread ones.
    virtual void isValid(unsigned char* at, unsigned int n) const;
    virtual void isValid(unsigned int n) const;

    /// The unread bytes.
    zov::Bytes bytes() const noexcept { return {data, data_len}; }
    bool isSecure() const noexcept { return security == ASN_SECURE; }
    /// Consumes `n` bytes, which the caller knows to be there.
    void advance(unsigned int n) noexcept {
        data += n;
        data_len -= n;
    }

    /// Whether the end-of-contents octets are next, as zov::atEndOfContents has them.
    static bool check_EOC(const ZOVASNCBuffer& view) noexcept { return zov::atEndOfContents(view.bytes()); }
    /// Orders the shorter view first, and views of one length by their bytes.
    static int compare(const ZOVASNCBuffer& a, const ZOVASNCBuffer& b) noexcept;
    /// Narrows a count, or throws "Length < 0".
    static unsigned int checkedLength(unsigned long n) {
        if (n > kMaxLength) [[unlikely]]
            throwTooLong();
        return static_cast<unsigned int>(n);
    }

    unsigned char* init_data = nullptr;  ///< The start of the range.
    unsigned char* data = nullptr;       ///< The cursor: the first unread byte.
    unsigned int init_data_len = 0;      ///< The length of the range.
    unsigned int data_len = 0;           ///< How many bytes are unread.
    ZOVASNSecurityType security;

private:
    [[noreturn]] static void throwTooLong();
};

/// A view that owns its bytes and can grow. An empty one allocates nothing.
///
/// The operations that return an int always return 0. Appending or prepending secure bytes makes the buffer secure,
/// and the source may lie inside the buffer itself. To decode from a buffer that is still to be edited, copy its view.
class ZOV_API ZOVASNBuffer : public ZOVASNCBuffer {
public:
    explicit ZOVASNBuffer(ZOVASNSecurityType type = ASN_NORMAL) noexcept : ZOVASNCBuffer(type) {}
    /// Empty, with room for `n` bytes.
    ZOVASNBuffer(unsigned int n, ZOVASNSecurityType type);
    ZOVASNBuffer(ZOVASNBuffer&& other) noexcept;
    /// A secure buffer stays secure.
    ZOVASNBuffer& operator=(ZOVASNBuffer&& other) noexcept;
    virtual ~ZOVASNBuffer() {
        if (block_) freeBlock();
    }

    /// Grows if need be. New bytes are not initialised.
    void resize(unsigned long n) override;
    /// Keeps at most the first `n` bytes.
    virtual void truncate(unsigned int n);
    /// Keeps the bytes from `start` up to, not including, `end`.
    virtual void crop(unsigned int start, unsigned int end);
    /// Drops the first `start` bytes.
    virtual void crop(unsigned int start);

    /// Keeps the storage, wiping it if it is secure.
    int clear() noexcept;
    /// Forgets the storage; the caller, who took its address with getValue(), releases it with zov_free.
    void detach() noexcept;
    /// Adds room for at least `n` more bytes.
    int extend(unsigned int n);
    /// Makes sure that `n` more bytes can be appended without growing.
    void reserve(unsigned long n) {
        if (n > room()) grow(n);
    }
    /// Lengthens the content by `n` bytes, which the caller must fill, and gives their address.
    unsigned char* appendUninitialized(unsigned long n) {
        reserve(n);
        unsigned char* const added = data + data_len;
        data_len += static_cast<unsigned int>(n);
        return added;
    }

    /// Replaces the content; an empty source empties the buffer.
    int assign(zov::Bytes source);
    int append(zov::Bytes source);
    int append(const unsigned char* source, unsigned int n) { return append(zov::Bytes(source, checkedLength(n))); }
    int append(const char* source, unsigned int n) { return append(reinterpret_cast<const unsigned char*>(source), n); }
    /// Without the terminating NUL.
    int append(const char* text);
    int append(const ZOVString& text);
    int append(const ZOVASNCBuffer& source) { return append(source, source.data_len); }
    /// At most `n` bytes of the source.
    int append(const ZOVASNCBuffer& source, unsigned int n);
    int append(unsigned char byte) {
        *appendUninitialized(1) = byte;
        return 0;
    }
    /// The number in decimal.
    int append_int(long number);
    int prepend(const ZOVASNCBuffer& source);

private:
    unsigned long room() const noexcept {
        const unsigned long used = reinterpret_cast<unsigned long>(data) - reinterpret_cast<unsigned long>(block_);
        return used <= capacity_ && data_len <= capacity_ - used ? capacity_ - used - data_len : 0;
    }
    bool holds(const unsigned char* byte) const noexcept;
    void grow(unsigned long more);
    void reallocate(unsigned long capacity);
    void freeBlock() noexcept;

    unsigned int capacity_ = 0;
    unsigned char* block_ = nullptr;
};
