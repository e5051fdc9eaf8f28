// The built-in provider.
#include "zovduvidedakryhash.h"

#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovduvidedakrydigestalgorithm.h>
#include <zov/runtime/zovdiagnostics.h>

using zov::BuiltInAlgorithm;

namespace {

// Creates the digest, HMAC and HKDF objects of the built-in provider and hands them out as raw
// pointers that the caller must delete. The digest makers differ only in the algorithm id they
// pass on. The HMAC and HKDF makers can return null instead of an object, so their callers have to
// test the result.
constexpr char kSource[] = "src/zovduvidedakryalgorithmfactory";

using Factory = ZOVDuvidedaKRYKRYAlgorithmFactory;

// Turns a ZOVException from the construction into a trace and a null result. Other exceptions,
// such as std::bad_alloc, pass through. `failure` is the text that tells in the trace which maker
// was called.
ZOVKRYHKDFAlgorithm* makeHkdf(BuiltInAlgorithm::ID hash, const ZOVASNCBuffer& keyingMaterial, const char* failure) {
    try {
        return zov::makeBuiltInHkdf(hash, keyingMaterial).release();
    } catch (const ZOVException& e) {
        ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::EXCEPTION, failure);
        ZOV_TRACE_EXCEPTION(ZOVTrace::KRY, e);
        return nullptr;
    }
}

}  // namespace

Factory::ZOVDuvidedaKRYKRYAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::ctor");
}

// Delegates to the default constructor and takes nothing from its argument.
Factory::ZOVDuvidedaKRYKRYAlgorithmFactory(const Factory&) : Factory() {}

ZOVDuvidedaKRYKRYAlgorithmFactory::~ZOVDuvidedaKRYKRYAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::dtor");
}

Factory* Factory::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::duplicate");
    // The caller owns the duplicate, which goes through the copy constructor and so through the
    // trace of the default one.
    return new Factory(*this);
}

ZOVKRYDigestAlgorithm* Factory::make_SHA256_DigestAlgorithm() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_SHA256_DigestAlgorithm");
    return new ZOVDuvidedaKRYDigestAlgorithm(BuiltInAlgorithm::SHA256);
}

ZOVKRYDigestAlgorithm* Factory::make_SHA384_DigestAlgorithm() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_SHA384_DigestAlgorithm");
    return new ZOVDuvidedaKRYDigestAlgorithm(BuiltInAlgorithm::SHA384);
}

ZOVKRYDigestAlgorithm* Factory::make_SHA512_DigestAlgorithm() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_SHA512_DigestAlgorithm");
    return new ZOVDuvidedaKRYDigestAlgorithm(BuiltInAlgorithm::SHA512);
}

ZOVKRYDigestAlgorithm* Factory::make_SHA224_DigestAlgorithm() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_SHA224_DigestAlgorithm");
    return new ZOVDuvidedaKRYDigestAlgorithm(BuiltInAlgorithm::SHA224);
}

ZOVKRYDigestAlgorithm* Factory::make_SHA256_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_SHA256_KeyedDigestAlgorithm");
    // An empty key gives null and not an exception. DuvidedaKRYHKDFAlgorithm::expand tests for
    // null after asking a factory for its HMAC, and throws there.
    if (key.getLength() == 0) {
        ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::KRYALGORITHM, "Invalid KeyBlob");
        return nullptr;
    }
    return new ZOVDuvidedaKRYKeyedDigestAlgorithm(BuiltInAlgorithm::SHA256, key);
}

ZOVKRYHKDFAlgorithm* Factory::make_HKDF_SHA256Algorithm(const ZOVASNCBuffer& keyingMaterial) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_HKDF_SHA256Algorithm");
    // The id passed here also decides which digest the HKDF object uses later, both in extract and
    // in expand.
    return makeHkdf(BuiltInAlgorithm::SHA256, keyingMaterial, "Failed to make_HKDF_SHA256Algorithm.");
}

ZOVKRYHKDFAlgorithm* Factory::make_HKDF_SHA384Algorithm(const ZOVASNCBuffer& keyingMaterial) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYKRYAlgorithmFactory::make_HKDF_SHA384Algorithm");
    return makeHkdf(BuiltInAlgorithm::SHA384, keyingMaterial, "Failed to make_HKDF_SHA384Algorithm.");
}
