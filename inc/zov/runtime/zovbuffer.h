// Byte buffers with value semantics, in which certificates, keys and passwords travel.
//
// Copies share one body until one of them changes, and may live on different threads. The sensitive mark belongs to
// the body: marking one copy marks them all, and the bytes are wiped when the last lets go.
// A count of 2^31 or more, or an index out of range, throws ZOVASNException with ASN_NO_MEMORY.
#pragma once

#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zovatomiccounter.h>
#include <zov/runtime/zovstring.h>

#include <iosfwd>
#include <memory>

/// The body that copies of a buffer share.
struct ZOVBufferAttributes {
    ZOVASNBuffer buffer;
    ZOVAtomicCounter<int> useCount{1};
};

/// A copy-on-write byte buffer.
class ZOV_API ZOVBuffer {
public:
    ZOVBuffer();
    /// Copy the bytes; a null pointer gives an empty buffer.
    ZOVBuffer(unsigned long count, const unsigned char* source);
    ZOVBuffer(unsigned long count, const char* source);
    ZOVBuffer(const unsigned char* source, unsigned long count) : ZOVBuffer(count, source) {}
    ZOVBuffer(const char* source, unsigned long count) : ZOVBuffer(count, source) {}
    explicit ZOVBuffer(zov::Bytes source, ZOVASNSecurityType type = ASN_NORMAL);
    explicit ZOVBuffer(const ZOVString& text);
    /// Copies the unread bytes; sensitive if the view is secure.
    explicit ZOVBuffer(const ZOVASNCBuffer& view);
    /// Take the storage over, with its security type, without copying.
    explicit ZOVBuffer(ZOVASNBuffer&& owned);
    explicit ZOVBuffer(std::unique_ptr<ZOVASNBuffer>& owned);
    ZOVBuffer(const ZOVBuffer& other) noexcept : body_(other.body_) { body_->useCount.increment(); }
    virtual ~ZOVBuffer();

    /// The bytes, valid until this buffer changes. To decode them, copy the result into a ZOVASNCBuffer.
    virtual const ZOVASNBuffer& get() const;
    virtual unsigned long size() const;
    virtual unsigned int getLength() const;
    virtual const unsigned char* getValue() const;
    virtual bool isSensitiveData() const;
    /// The first byte, after testing that there are at least `n`.
    virtual const unsigned char* getValue(unsigned int n) const;
    /// Order the shorter buffer first, and buffers of one length by their bytes. Not in constant time.
    virtual int compare(const ZOVBuffer& other) const;
    virtual int compare(const ZOVASNCBuffer& other) const;
    /// Replaces the content of `out`, and returns 0.
    virtual int write(ZOVASNBuffer& out) const;
    virtual const unsigned char& operator[](unsigned int index) const;

    /// A sensitive buffer stays sensitive, and so marks `other` too.
    virtual ZOVBuffer& operator=(const ZOVBuffer& other);
    /// Takes the other's sensitive mark over.
    virtual ZOVBuffer& operator+=(const ZOVBuffer& other);
    /// With a count of 0 or a null pointer the old bytes stay: clear() first if the source may be empty.
    virtual ZOVBuffer& assign(unsigned long count, const unsigned char* source);
    virtual ZOVBuffer& assign(unsigned long count, const char* source);
    virtual ZOVBuffer& append(unsigned long count, const unsigned char* source);
    virtual ZOVBuffer& append(unsigned long count, const char* source);
    virtual ZOVBuffer& append(const ZOVBuffer& other);
    virtual ZOVBuffer& append(char byte);
    virtual ZOVBuffer& append(unsigned char byte);
    /// Keeps the sensitive mark.
    virtual void clear();
    virtual void setSensitiveData();
    /// Keeps at most the first `n` bytes.
    virtual void truncate(unsigned int n);
    /// Lower-case hexadecimal, with a line break before every 16 bytes.
    virtual std::ostream& dump(std::ostream& out) const;
    virtual const unsigned char& getReference(unsigned int index) const;

    /// The bytes, valid until this buffer changes.
    zov::Bytes bytes() const noexcept { return body_->buffer.bytes(); }
    bool empty() const noexcept { return body_->buffer.data_len == 0; }

private:
    friend class ZOVFastBuffer;
    friend class ZOVFastBufferToucher;

    ZOVBufferAttributes* body_;
    bool shared_ = false;  // Only a ZOVFastBuffer sets it.
};

/// A ZOVBuffer with more ways to edit it. After setShared(), its changes show in every copy.
class ZOV_API ZOVFastBuffer : public ZOVBuffer {
public:
    ZOVFastBuffer() = default;
    /// Empty, with room for `n` bytes.
    explicit ZOVFastBuffer(unsigned long n);
    /// `n` bytes of one value.
    ZOVFastBuffer(unsigned long n, unsigned char fill);
    ZOVFastBuffer(const ZOVBuffer& other) noexcept : ZOVBuffer(other) {}
    ZOVFastBuffer(const ZOVFastBuffer& other) noexcept : ZOVBuffer(other) { shared_ = other.shared_; }
    ~ZOVFastBuffer() override;

    using ZOVBuffer::append;
    using ZOVBuffer::assign;
    using ZOVBuffer::operator=;
    using ZOVBuffer::operator+=;

    virtual bool operator==(const ZOVFastBuffer& other) const;
    virtual bool operator!=(const ZOVFastBuffer& other) const;
    virtual bool operator<(const ZOVFastBuffer& other) const;
    virtual bool operator>(const ZOVFastBuffer& other) const;
    virtual bool operator<=(const ZOVFastBuffer& other) const;
    virtual bool operator>=(const ZOVFastBuffer& other) const;
    virtual ZOVFastBuffer operator+(const ZOVFastBuffer& other) const;
    /// Also takes the other's shared mode.
    virtual ZOVFastBuffer& operator=(const ZOVFastBuffer& other);
    virtual ZOVFastBuffer& operator+=(const ZOVFastBuffer& other);

    /// An empty source leaves the old bytes. A secure source makes the buffer sensitive. `n` is an upper limit.
    virtual ZOVFastBuffer& assign(const unsigned char* source, unsigned long count);
    virtual ZOVFastBuffer& assign(const char* source, unsigned long count);
    virtual ZOVFastBuffer& assign(const ZOVASNCBuffer& source);
    virtual ZOVFastBuffer& assign(const ZOVASNCBuffer& source, unsigned long n);
    virtual ZOVFastBuffer& assign(const ZOVBuffer& source, unsigned long n);
    /// Replace one byte by the low eight bits of the value.
    virtual ZOVFastBuffer& assignAt(unsigned int index, char value);
    virtual ZOVFastBuffer& assignAt(unsigned int index, unsigned char value);
    virtual ZOVFastBuffer& assignAt(unsigned int index, unsigned int value);
    virtual ZOVFastBuffer& assignAt(unsigned int index, int value);
    virtual ZOVFastBuffer& append(const unsigned char* source, unsigned long count);
    virtual ZOVFastBuffer& append(const char* source, unsigned long count);
    virtual ZOVFastBuffer& append(const ZOVFastBuffer& source);
    virtual ZOVFastBuffer& append(const ZOVASNCBuffer& source);
    virtual ZOVFastBuffer& append(const ZOVASNCBuffer& source, unsigned long n);
    virtual ZOVFastBuffer& append(const ZOVBuffer& source, unsigned long n);
    virtual ZOVFastBuffer& prepend(const ZOVFastBuffer& source);

    /// As the operations of ZOVASNBuffer.
    virtual void resize(unsigned long n);
    virtual void crop(unsigned int start, unsigned int end);
    virtual void crop(unsigned int start);
    /// Valid until the buffer next changes or is copied.
    virtual unsigned char* getMutableUnsafePtr();
    virtual void setShared();
    /// Both write what dump() writes.
    virtual std::ostream& display(std::ostream& out) const;
    virtual std::ostream& operator<<(std::ostream& out) const;
};

namespace zov {

/// Orders buffers as ZOVBuffer::compare does, for sorted containers.
struct BufferLess {
    bool operator()(const ZOVBuffer& a, const ZOVBuffer& b) const { return a.compare(b) < 0; }
};

}  // namespace zov
