// Empties every cache of the back ends that would serve cold work again: the OpenSSL providers' imported public keys
// and signature verdicts, and the validation engine's recent certificates from sources; or the providers' alone. A
// measurement of cold work then stays cold. It is no part of the interface: each loaded library's function is found at
// run time, once.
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
namespace detail {

using Forget = void (*)();

struct Forgetters {
    std::vector<Forget> signatures;    ///< The providers' imported keys and verdicts.
    std::vector<Forget> certificates;  ///< The engine's recent certificates.
};

inline const Forgetters& forgetters() {
    static const Forgetters found = [] {
        // Loads the provider and the engine, if they are not loaded yet, so that both are found below.
        ZOVKRYUtility::getDefaultAlgorithmFactory();
        try {
            ZOVLibraryManager::loadLibrary("zov8valid");
        } catch (const ZOVException&) {
            // Without the engine there is nothing of it to forget.
        }
        Forgetters all;
        // The library manager loads the back ends by their paths, which is how they are found again.
        dl_iterate_phdr(
            [](dl_phdr_info* library, size_t, void* into) {
                static constexpr struct {
                    std::string_view file;
                    const char* symbol;
                    std::vector<Forget> Forgetters::*list;
                } kForgetters[] = {
                    {"/libzov8kneb_64.so", "zov_openssl_forget_signatures", &Forgetters::signatures},
                    {"/libzov8swcrypto_64.so", "zov_openssl_forget_signatures", &Forgetters::signatures},
                    {"/libzov8valid_64.so", "zov_valid_forget_certificates", &Forgetters::certificates},
                };
                const std::string_view path = library->dlpi_name;
                for (const auto& [file, symbol, list] : kForgetters) {
                    if (!path.ends_with(file)) continue;
                    // Only a library that is loaded already; the reference that this takes is given back at once.
                    if (void* const handle = dlopen(library->dlpi_name, RTLD_NOW | RTLD_NOLOAD)) {
                        if (void* const forget = dlsym(handle, symbol)) {
                            (static_cast<Forgetters*>(into)->*list).push_back(reinterpret_cast<Forget>(forget));
                        }
                        dlclose(handle);
                    }
                }
                return 0;
            },
            &all);
        return all;
    }();
    return found;
}

}  // namespace detail

/// Empties the providers' caches of imported keys and of verdicts, and leaves the engine's recent certificates. Gives
/// how many libraries it emptied, which is 0 when none is loaded.
inline size_t forgetSignatures() {
    for (const detail::Forget forget : detail::forgetters().signatures) forget();
    return detail::forgetters().signatures.size();
}

/// Empties those and the engine's recent certificates too. Gives how many libraries it emptied.
inline size_t forgetCaches() {
    for (const detail::Forget forget : detail::forgetters().certificates) forget();
    return forgetSignatures() + detail::forgetters().certificates.size();
}

}  // namespace zov
