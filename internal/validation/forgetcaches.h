// Empties every cache of the back ends that would serve cold work again: the OpenSSL providers' imported public keys
// and signature verdicts, and the validation engine's recent certificates from sources. A measurement of cold work then
// stays cold. It is no part of the interface: each loaded library's function is found at run time, once.
#pragma once

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovexception.h>
#include <zov/runtime/zovlibrarymanager.h>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace zov {

/// Gives how many libraries it emptied, which is 0 when none is loaded.
inline size_t forgetCaches() {
    using Forget = void (*)();
    static const std::vector<Forget> forgetters = [] {
        // Loads the provider and the engine, if they are not loaded yet, so that both are found below.
        ZOVKRYUtility::getDefaultAlgorithmFactory();
        try {
            ZOVLibraryManager::loadLibrary("zov8valid");
        } catch (const ZOVException&) {
            // Without the engine there is nothing of it to forget.
        }
        std::vector<Forget> found;
        // The library manager loads the back ends by their paths, which is how they are found again.
        dl_iterate_phdr(
            [](dl_phdr_info* library, size_t, void* into) {
                static constexpr std::pair<std::string_view, const char*> kForgetters[] = {
                    {"/libzov8kneb_64.so", "zov_openssl_forget_signatures"},
                    {"/libzov8swcrypto_64.so", "zov_openssl_forget_signatures"},
                    {"/libzov8valid_64.so", "zov_valid_forget_certificates"},
                };
                const std::string_view path = library->dlpi_name;
                for (const auto& [file, symbol] : kForgetters) {
                    if (!path.ends_with(file)) continue;
                    // Only a library that is loaded already; the reference that this takes is given back at once.
                    if (void* const handle = dlopen(library->dlpi_name, RTLD_NOW | RTLD_NOLOAD)) {
                        if (void* const forget = dlsym(handle, symbol)) {
                            static_cast<std::vector<Forget>*>(into)->push_back(reinterpret_cast<Forget>(forget));
                        }
                        dlclose(handle);
                    }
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
