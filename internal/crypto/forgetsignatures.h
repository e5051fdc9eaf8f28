// Empties the OpenSSL providers' caches of imported public keys and of signature verdicts, so that a measurement of
// cold work stays cold. It is no part of the interface: each loaded provider's function is found at run time, once.
#pragma once

#include <zov/crypto/zovkryutility.h>

#include <dlfcn.h>

#include <array>
#include <cstddef>

namespace zov {

/// Gives how many providers it emptied, which is 0 when none is loaded.
inline size_t forgetSignatures() {
    using Forget = void (*)();
    static const std::array<Forget, 2> forgetters = [] {
        ZOVKRYUtility::getDefaultAlgorithmFactory();  // Loads the provider, if it is not loaded yet.
        std::array<Forget, 2> found{};
        constexpr std::array<const char*, 2> kLibraries = {"libzov8kneb_64.so", "libzov8swcrypto_64.so"};
        for (size_t i = 0; i < found.size(); ++i) {
            // Only a library that is loaded already; the reference that this takes is given back at once.
            if (void* const library = dlopen(kLibraries[i], RTLD_NOW | RTLD_NOLOAD)) {
                found[i] = reinterpret_cast<Forget>(dlsym(library, "zov_openssl_forget_signatures"));
                dlclose(library);
            }
        }
        return found;
    }();
    size_t emptied = 0;
    for (const Forget forget : forgetters) {
        if (forget) forget(), ++emptied;
    }
    return emptied;
}

}  // namespace zov
