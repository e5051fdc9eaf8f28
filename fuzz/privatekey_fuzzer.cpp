// Reads, writes and dumps a PKCS #8 key, and the key structures that can stand inside one.
// Seeds: asymmetric/DER_Serialization/*.der

#include "der_mutator.h"
#include "support/der.h"

#include <zov/pkcs/pkcs8.h>
#include <zov/x509/keystructures.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    zovtest::exercise<ZOVASNEncryptedPrivateKeyInfo>({data, size});
    if (const auto info = zovtest::exercise<ZOVASNPrivateKeyInfo>({data, size})) {
        zovtest::exercise<ZOVASNRSAPrivateKey>(info->privateKey.bytes());
        zovtest::exercise<ZOVASNECPrivateKey>(info->privateKey.bytes());
    }
    return 0;
}
