// Copies of a CRL that borrow their entries from one buffer, and copy them only to change them.

#include "x509/crl_shared.h"

#include "asn1/elements.h"
#include "x509/crl_entries.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace zov {
namespace {

// Set only while a copy is decoded on this thread, so that an element read from any other buffer is copied.
thread_local const SharedCrl* lending = nullptr;

class Lending {
public:
    explicit Lending(const SharedCrl& lender) : previous_(std::exchange(lending, &lender)) {}
    Lending(const Lending&) = delete;
    Lending& operator=(const Lending&) = delete;
    ~Lending() { lending = previous_; }

private:
    const SharedCrl* const previous_;
};

std::uint64_t nextId() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

SharedCrl::SharedCrl(const ZOVBuffer& der) : der_(der), index_(std::make_shared<RevokedIndex>()), id_(nextId()) {}

std::shared_ptr<const SharedCrl> SharedCrl::make(const ZOVBuffer& der) { return std::make_shared<SharedCrl>(der); }

std::shared_ptr<const SharedCrl> SharedCrl::of(const ZOVASNCertificateList& crl, const ZOVBuffer& der) {
    const RawRevokedCertificates& entries = crl.tbsCertList.revokedCertificates;
    if (entries.sharedId() != 0) {
        const Bytes held = entries.lender_->der_.bytes(), wanted = der.bytes();
        if (std::equal(held.begin(), held.end(), wanted.begin(), wanted.end())) return entries.lender_;
    }
    return make(der);
}

std::unique_ptr<ZOVASNCertificateList> SharedCrl::decode() const {
    const Lending scope(*this);
    auto crl = decodeNew<ZOVASNCertificateList>(der_);
    // Entries that were not borrowed, such as an empty list, still find the one index.
    shareRevokedIndex(*crl, index_);
    return crl;
}

std::shared_ptr<const SharedCrl> SharedCrl::lenderOf(const ZOVASNCBuffer& in, unsigned int length) {
    if (!lending || length == 0 || length > in.data_len || in.isSecure()) return nullptr;
    const Bytes held = lending->der_.bytes();
    const auto start = reinterpret_cast<std::uintptr_t>(in.data), first = reinterpret_cast<std::uintptr_t>(held.data());
    if (start < first || start - first > held.size() || length > held.size() - (start - first)) return nullptr;
    return lending->shared_from_this();
}

}  // namespace zov

int zov::RawRevokedCertificates::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    if (auto* const tbs = dynamic_cast<ZOVASNTBSCertList*>(get_parent())) tbs->entriesAt_ = in.data;
    if (std::shared_ptr<const SharedCrl> lender = SharedCrl::lenderOf(in, length); lender && !raw_.isSecure()) {
        invalidate_value(ASN_INVALIDATE_ALL);
        raw_.borrow(in.bytes().first(length));
        in.advance(length);
        // It drops the encoding, and with it any index: the shared one comes after.
        set_value_valid();
        index_ = lender->index();
        lender_ = std::move(lender);
        return 0;
    }
    // `in` may lie in the octets borrowed until now, and they must outlive a read that fails before it copies.
    std::shared_ptr<const SharedCrl> borrowed = std::move(lender_);
    const int status = ZOVASNAny::decode_value(in, length);
    if (raw_.isBorrowed()) lender_ = std::move(borrowed);
    return status;
}

std::uint64_t zov::RawRevokedCertificates::sharedId() const {
    return lender_ && raw_.isBorrowed() && is_present() ? lender_->id() : 0;
}
