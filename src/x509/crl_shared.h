// CRLs that a source hands out again and again, as copies that share the bytes of their entries.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/x509/crl.h>

#include <cstdint>
#include <memory>

namespace zov {

/// The DER of one CRL, which never changes, and the index of its entries. Every copy decoded from it borrows its
/// entries from this DER instead of copying them, shares the index, and keeps it alive while it borrows. Any number
/// of threads may decode copies at once.
class SharedCrl : public std::enable_shared_from_this<SharedCrl> {
public:
    /// Keeps `der`, which it does not read until a copy is decoded.
    static std::shared_ptr<const SharedCrl> make(const ZOVBuffer& der);
    /// The buffer that lends `crl` its entries if it holds `der`, the encoding of `crl`; else make(der). A cache in
    /// front of a source then keeps the source's buffer rather than a second one.
    static std::shared_ptr<const SharedCrl> of(const ZOVASNCertificateList& crl, const ZOVBuffer& der);

    /// A new copy, which the caller owns. Throws as ZOVASNUtility::setDEREncoding does.
    std::unique_ptr<ZOVASNCertificateList> decode() const;

    const ZOVBuffer& der() const { return der_; }
    const std::shared_ptr<RevokedIndex>& index() const { return index_; }
    std::uint64_t id() const { return id_; }

    /// The buffer that this thread is decoding a copy from, if `length` octets at the start of `in` lie in it.
    static std::shared_ptr<const SharedCrl> lenderOf(const ZOVASNCBuffer& in, unsigned int length);

    explicit SharedCrl(const ZOVBuffer& der);

private:
    const ZOVBuffer der_;
    const std::shared_ptr<RevokedIndex> index_;
    const std::uint64_t id_;
};

}  // namespace zov
