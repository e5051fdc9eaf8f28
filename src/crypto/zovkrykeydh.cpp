// The Diffie-Hellman key.
#include <zov/crypto/zovkrykeydh.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/x509/keystructures.h>

#include "zovkrykey_domain.h"

namespace {

// Fixes the algorithm of a Diffie-Hellman key for its whole life. Construction from a blob stamps
// the algorithm, while construction from an encoded key lets the base class read it and then
// refuses anything but DH. Assignment and `setAlgorithm` go through the same refusal. The size
// comes from the prime in the domain parameters when the key is held as DER, otherwise from the
// base class.
constexpr char kSource[] = "src/zovkrykeydh";

void requireDH(const ZOVKRYKey& key) {
    if (key.getAlgorithm() != ZOVKRYKey::ALGORITHM_DH) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "not DH");
}

}  // namespace

ZOVKRYKeyDH::ZOVKRYKeyDH() : ZOVKRYKeyDH(TYPE_NONE, FORMAT_NONE, ZOVASNCBuffer()) {}

ZOVKRYKeyDH::ZOVKRYKeyDH(Type type, Format format, const ZOVASNCBuffer& blob)
    : ZOVKRYKey(type, ALGORITHM_DH, format, blob) {}

ZOVKRYKeyDH::ZOVKRYKeyDH(const ZOVASNSubjectPublicKeyInfo& info) : ZOVKRYKey(info) { requireDH(*this); }

ZOVKRYKeyDH::ZOVKRYKeyDH(const ZOVASNPrivateKeyInfo& info) : ZOVKRYKey(info) { requireDH(*this); }

// The delegated constructor has already stamped this key as DH, so the check must look at the
// algorithm of `other`.
ZOVKRYKeyDH::ZOVKRYKeyDH(const ZOVKRYKey& other)
    : ZOVKRYKeyDH(other.getType(), other.getFormat(), other.getKeyBlob().get()) {
    zov::keepAlgorithm(kSource, *this, other.getAlgorithm());
}

ZOVKRYKeyDH::ZOVKRYKeyDH(const ZOVKRYKeyDH& other) : ZOVKRYKeyDH(static_cast<const ZOVKRYKey&>(other)) {}

ZOVKRYKeyDH::~ZOVKRYKeyDH() = default;

unsigned long ZOVKRYKeyDH::getKeySizeInBits() const {
    if (!zov::isHeldAsDer(*this)) return ZOVKRYKey::getKeySizeInBits();
    ZOVASNDHParms parameters;
    // The size is that of the prime, not of the key value, which may be shorter.
    ZOVASNUtility::setDEREncoding(zov::domainParametersOf(*this).get(), parameters);
    return ZOVKRYUtility::getZOVASNIntegerBits(parameters.prime);
}

unsigned long ZOVKRYKeyDH::getKeySizeInBits(const ZOVASNPrivateKeyInfo& info) {
    return ZOVKRYKeyDH(info).getKeySizeInBits();
}

unsigned long ZOVKRYKeyDH::getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info) {
    return ZOVKRYKeyDH(info).getKeySizeInBits();
}

ZOVKRYKeyDH& ZOVKRYKeyDH::operator=(const ZOVKRYKey& other) {
    // Checked before the base class assigns, so a refused key leaves this one as it was.
    setAlgorithm(other.getAlgorithm());
    ZOVKRYKey::operator=(other);
    return *this;
}

// The cast selects the overload above; without it this operator would call itself without end.
ZOVKRYKeyDH& ZOVKRYKeyDH::operator=(const ZOVKRYKeyDH& other) { return *this = static_cast<const ZOVKRYKey&>(other); }

void ZOVKRYKeyDH::setAlgorithm(Algorithm algorithm) { zov::keepAlgorithm(kSource, *this, algorithm); }

std::ostream& ZOVKRYKeyDH::dump(std::ostream& out) const {
    return out << "ZOVKRYKeyDH" << std::endl << static_cast<const void*>(this);
}
