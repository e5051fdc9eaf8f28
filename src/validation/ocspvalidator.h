// How OCSP reaches the validator that its public operations take by pointer.
#pragma once

#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/validation/zovvalidator.h>

namespace zov {

/// Throws ZOVVALException with ZOV_ERR_INVALID_ARGUMENT for a null pointer.
template <class T>
const T& required(const T* argument) {
    if (!argument) raise<ZOVVALException>("src/zovocsp", __LINE__, ZOV_ERR_INVALID_ARGUMENT);
    return *argument;
}

inline ZOVVALMethod::OBJECT& settingsOf(const ZOVValidator* validator) { return *required(validator).getValMethod(); }

inline std::unique_ptr<ZOVValidator> duplicateOf(const ZOVValidator* validator) {
    return std::unique_ptr<ZOVValidator>(required(validator).duplicate());
}

}  // namespace zov
