// The PKCS#11 declarations, and how this back end reports failures.
#pragma once

#include <zov/runtime/zovdiagnostics.h>
#include <zov/token/zovbackendexceptions.h>

#include <p11-kit/pkcs11.h>

namespace zov::cryptoki {

inline constexpr char kSource[] = "zov8cryptoki";

// zovasnutility.h declares two structures of these names in namespace zov.
using ::CK_MECHANISM;
using ::CK_RSA_PKCS_PSS_PARAMS;

[[noreturn]] inline void fail(int error, const ZOVString& message, int line = __builtin_LINE()) {
    raise<ZOVPKCS11Exception>(kSource, line, error, message);
}

inline void check(CK_RV result, int error, const char* function, int line = __builtin_LINE()) {
    if (result != CKR_OK) raise<ZOVPKCS11Exception>(kSource, line, error, function, static_cast<int>(result));
}

/// Callers catch one class only, so what the main library throws inside `action` changes class and keeps its code.
template <class Action>
auto reportingAsPkcs11(const Action& action) {
    try {
        return action();
    } catch (const ZOVPKCS11Exception&) {
        throw;
    } catch (const ZOVException& e) {
        throw ZOVPKCS11Exception(e.getFile(), e.getLine(), e.getError(), e.getMessage());
    }
}

}  // namespace zov::cryptoki
