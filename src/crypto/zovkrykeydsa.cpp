// The DSA key.
#include <zov/crypto/zovkrykeydsa.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/x509/keystructures.h>

#include "zovkrykey_domain.h"

namespace {

// Fixes the algorithm of a DSA key and reads its domain parameters. Keys built from a blob are
// stamped DSA; keys built from an encoded public or private key are refused if the base class read
// another algorithm. The size depends on `getParameters`, which works only on keys held as DER, so
// `getKeySizeInBits` tests the format first and leaves other formats to the base class.
constexpr char kSource[] = "src/zovkrykeydsa";

void requireDSA(const ZOVKRYKey& key) {
    if (key.getAlgorithm() != ZOVKRYKey::ALGORITHM_DSA) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "not DSA");
}

}  // namespace

ZOVKRYKeyDSA::ZOVKRYKeyDSA() : ZOVKRYKeyDSA(TYPE_NONE, FORMAT_NONE, ZOVASNCBuffer()) {}

ZOVKRYKeyDSA::ZOVKRYKeyDSA(Type type, Format format, const ZOVASNCBuffer& blob)
    : ZOVKRYKey(type, ALGORITHM_DSA, format, blob) {}

ZOVKRYKeyDSA::ZOVKRYKeyDSA(const ZOVASNSubjectPublicKeyInfo& info) : ZOVKRYKey(info) { requireDSA(*this); }

ZOVKRYKeyDSA::ZOVKRYKeyDSA(const ZOVASNPrivateKeyInfo& info) : ZOVKRYKey(info) { requireDSA(*this); }

// Passes on type, format and blob; the algorithm is stamped anew and then compared with that of
// `other`.
ZOVKRYKeyDSA::ZOVKRYKeyDSA(const ZOVKRYKeyDSA& other)
    : ZOVKRYKeyDSA(other.getType(), other.getFormat(), other.getKeyBlob().get()) {
    zov::keepAlgorithm(kSource, *this, other.getAlgorithm());
}

ZOVKRYKeyDSA::~ZOVKRYKeyDSA() = default;

unsigned long ZOVKRYKeyDSA::getKeySizeInBits() const {
    if (!zov::isHeldAsDer(*this)) return ZOVKRYKey::getKeySizeInBits();
    ZOVASNDssParms parameters;
    getParameters(parameters);
    // The size of a DSA key is the length of `p`; `q` is much shorter and does not count here.
    return ZOVKRYUtility::getZOVASNIntegerBits(parameters.p);
}

unsigned long ZOVKRYKeyDSA::getKeySizeInBits(const ZOVASNPrivateKeyInfo& info) {
    return ZOVKRYKeyDSA(info).getKeySizeInBits();
}

unsigned long ZOVKRYKeyDSA::getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info) {
    return ZOVKRYKeyDSA(info).getKeySizeInBits();
}

ZOVKRYKeyDSA& ZOVKRYKeyDSA::operator=(const ZOVKRYKeyDSA& other) {
    // Must come before the base class assignment, so that a refusal changes nothing.
    setAlgorithm(other.getAlgorithm());
    ZOVKRYKey::operator=(other);
    return *this;
}

void ZOVKRYKeyDSA::setAlgorithm(Algorithm algorithm) { zov::keepAlgorithm(kSource, *this, algorithm); }

std::ostream& ZOVKRYKeyDSA::dump(std::ostream& out) const {
    return out << "ZOVKRYKeyDSA" << std::endl << static_cast<const void*>(this);
}

void ZOVKRYKeyDSA::getParameters(ZOVASNDssParms& parameters) const {
    if (!zov::isHeldAsDer(*this)) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "wrong format");
    // Held in a named buffer so that the octets outlive both reads of `view`.
    const ZOVBuffer der = zov::domainParametersOf(*this);
    ZOVASNCBuffer view = der.get();
    const int status = parameters.read(view);
    if (status == 0) return;
    // Only leftover data leads to a second attempt with the other layout; any other failure is
    // thrown with its own status.
    if (status != ASN_UNCONSUMED_DATA) ZOV_THROW(ZOVASNException, status);

    ZOVASNDssParmsBSAFE fourIntegers;
    ZOV_CHECK_ASN(fourIntegers.read(view));
    // Replaces whatever the first read left in `p`, `q` and `g`.
    ZOVASNUtility::asncpy(parameters.p, fourIntegers.p);
    ZOVASNUtility::asncpy(parameters.q, fourIntegers.q);
    ZOVASNUtility::asncpy(parameters.g, fourIntegers.g);
}

void ZOVKRYKeyDSA::getParameters(ZOVASNDssParms& parameters, const ZOVASNPrivateKeyInfo& info) {
    // The temporary key refuses an `info` of another algorithm before any parameter is read.
    ZOVKRYKeyDSA(info).getParameters(parameters);
}

void ZOVKRYKeyDSA::getParameters(ZOVASNDssParms& parameters, const ZOVASNSubjectPublicKeyInfo& info) {
    ZOVKRYKeyDSA(info).getParameters(parameters);
}
