// A loaded PKCS#11 module.
#pragma once

#include "cryptoki.h"

#include <zov/crypto/zovpasswordencryptor.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace zov::cryptoki {

/// The PIN with which this back end made a token's present login, if it did.
using KnownPin = std::optional<ZOVPasswordEncryptor>;

/// PKCS#11 initialises a module once for the whole process, so all who name the same file share one of these.
struct Module {
    /// The last user finalises the module, unless someone else had initialised it.
    static std::shared_ptr<Module> open(const ZOVString& path);

    CK_FUNCTION_LIST* functions = nullptr;
    /// Held for every call, which serves modules that cannot lock, and across the steps of a change.
    std::recursive_mutex mutex;
    /// Under `mutex`. A slot's sessions keep its entry alive, as they do the login.
    std::map<CK_SLOT_ID, std::weak_ptr<KnownPin>> pins;
};

}  // namespace zov::cryptoki
