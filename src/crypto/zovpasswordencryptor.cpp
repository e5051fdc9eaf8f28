// A password masked with as many random bytes as it is long.
#include "kernelrandom.h"

#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/runtime/zovdiagnostics.h>

#include <utility>

namespace {

// Holds a password as a random mask and the XOR of password and mask, two buffers of equal length
// that are turned back into plain text on request. The mutex guards them as a pair, because the
// mask of one password does not fit the masked bytes of another.
constexpr char kSource[] = "src/zovpasswordencryptor";

ZOVASNBuffer randomBytes(unsigned int count) {
    ZOVASNBuffer bytes(ASN_SECURE);
    if (const int error = zov::fillFromKernel(bytes.appendUninitialized(count), count)) {
        ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_RANDOMDATAGEN_FAILED, "getrandom", error);
    }
    return bytes;
}

ZOVASNBuffer exclusiveOr(zov::Bytes bytes, zov::Bytes mask) {
    ZOVASNBuffer result(ASN_SECURE);
    unsigned char* const out = result.appendUninitialized(bytes.size());
    // XOR is its own inverse, so this both masks and unmasks: 0x41 with mask 0x5A gives 0x1B, and
    // 0x1B with 0x5A gives 0x41 again. The mask must be at least as long as the bytes.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i] ^ mask[i];
    return result;
}

}  // namespace

// masked_ is computed from mask_, so the class must declare mask_ first. The caller's buffer is
// emptied once both exist.
ZOVPasswordEncryptor::ZOVPasswordEncryptor(ZOVBuffer& password)
    : mask_(randomBytes(password.getLength())), masked_(exclusiveOr(password.bytes(), mask_.bytes())) {
    password.setSensitiveData();
    password.clear();
}

ZOVPasswordEncryptor::ZOVPasswordEncryptor(const ZOVPasswordEncryptor& other) {
    const std::lock_guard lock(other.mutex_);
    mask_.append(other.mask_);
    masked_.append(other.masked_);
}

ZOVPasswordEncryptor::~ZOVPasswordEncryptor() = default;

// Going through a copy, it never holds two locks, and a failure leaves the old password.
ZOVPasswordEncryptor& ZOVPasswordEncryptor::operator=(const ZOVPasswordEncryptor& other) {
    if (this == &other) return *this;
    ZOVPasswordEncryptor copy(other);
    const std::lock_guard lock(mutex_);
    mask_ = std::move(copy.mask_);
    masked_ = std::move(copy.masked_);
    return *this;
}

unsigned int ZOVPasswordEncryptor::getLength() const {
    const std::lock_guard lock(mutex_);
    return masked_.getLength();
}

ZOVFastBuffer ZOVPasswordEncryptor::getPassword() const {
    const std::lock_guard lock(mutex_);
    return ZOVBuffer(exclusiveOr(masked_.bytes(), mask_.bytes()));
}
