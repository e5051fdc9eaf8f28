// The entry of libzov8kneb_64.so, the provider that the library tries first.
#include "factory.h"

#include <zov/crypto/zovkryattachinfo.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace {

// This is no validated module, so it refuses FIPS mode. The other settings have no meaning for OpenSSL.
void* attach(void* description) {
    const auto* const settings = static_cast<const ZOVKRYAttachInfo::NEB*>(description);
    if (settings && (settings->inFIPSMode() || settings->inOnlyFIPSMode())) return nullptr;
    return zov::openssl::newFactory();
}

const ZOVLibraryManager::Registration registration("zov8kneb", attach);

}  // namespace
