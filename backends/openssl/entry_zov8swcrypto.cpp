// The entry of libzov8swcrypto_64.so, the provider that the library falls back on.
#include "factory.h"

#include <zov/runtime/zovlibrarymanager.h>

namespace {

// The description, which may be null, can only ask to do without RSA blinding; blinding stays on.
void* attach(void* /*description*/) { return zov::openssl::newFactory(); }

const ZOVLibraryManager::Registration registration("zov8swcrypto", attach);

}  // namespace
