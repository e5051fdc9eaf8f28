// Empties the OpenSSL providers' caches of imported public keys and of signature verdicts, so that a measurement of
// cold work stays cold. It is no part of the interface: each loaded provider's function is found at run time, once.
#pragma once

#include <zov/crypto/zovkryutility.h>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace zov {

/// Gives how many providers it emptied, which is 0 when none is loaded.
inline size_t forgetSignatures() {
    using Forget = void (*)();
    static const std::vector<Forget> forgetters = [] {
        ZOVKRYUtility::getDefaultAlgorithmFactory();  // Loads the provider, if it is not loaded yet.
        std::vector<Forget> found;
        // The library manager loads the providers by their paths, which is how they are found again.
        dl_iterate_phdr(
            [](dl_phdr_info* library, size_t, void* into) {
                const std::string_view path = library->dlpi_name;
                if (!path.ends_with("/libzov8kneb_64.so") && !path.ends_with("/libzov8swcrypto_64.so")) return 0;
                // Only a library that is loaded already; the reference that this takes is given back at once.
                if (void* const handle = dlopen(library->dlpi_name, RTLD_NOW | RTLD_NOLOAD)) {
                    if (void* const forget = dlsym(handle, "zov_openssl_forget_signatures")) {
                        static_cast<std::vector<Forget>*>(into)->push_back(reinterpret_cast<Forget>(forget));
                    }
                    dlclose(handle);
                }
                return 0;
            },
            &found);
        return found;
    }();
    for (const Forget forget : forgetters) forget();
    return forgetters.size();
}

}  // namespace zov
