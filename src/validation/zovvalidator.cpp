// Obtaining a validator from the engine.

#include <zov/validation/zovvalidator.h>

#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace {

constexpr char kSource[] = "zovvalidator";

}  // namespace

ZOVValidator::ZOVValidator() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVValidator::ctor"); }
ZOVValidator::~ZOVValidator() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVValidator::dtor"); }

ZOVValidator* ZOVValidator::create(const ZOVVALMethod::X509& settings) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "create");
    const ZOVLibraryManager::EntryFunction entry = ZOVLibraryManager::loadLibrary("zov8valid");
    if (!entry) ZOV_THROW(ZOVVALException, ZOVVAL_ERR_INVALID_IMPL_LIBRARY);
    void* const validator = entry(const_cast<ZOVVALMethod::X509*>(&settings));
    if (!validator) {
        ZOV_THROW(ZOVVALException, ZOVVAL_ERR_INVALID_IMPL_LIBRARY, "Failed to create a native X509 validator.");
    }
    return static_cast<ZOVValidator*>(validator);
}
