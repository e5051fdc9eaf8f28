// Obtaining a validator from the engine.

#include <zov/validation/zovvalidator.h>

#include "runtime/backend.h"

#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Obtains an X.509 validator from the back end named "zov8valid", passing on the address of the
// caller's settings together with the exception type, code and text for a failed connection;
// constructor and destructor only trace.
constexpr char kSource[] = "zovvalidator";

}  // namespace

ZOVValidator::ZOVValidator() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVValidator::ctor"); }
ZOVValidator::~ZOVValidator() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVValidator::dtor"); }

ZOVValidator* ZOVValidator::create(const ZOVVALMethod::X509& settings) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "create");
    return zov::connectBackEnd<ZOVValidator, ZOVVALException>(
        "zov8valid", &settings,
        {kSource, ZOVVAL_ERR_INVALID_IMPL_LIBRARY, "", "Failed to create a native X509 validator."});
}
