// Reads, writes and dumps a PKCS #7 message through both envelopes.
// Seeds: pkcs7/amazon-roots.*

#include "der_mutator.h"
#include "support/der.h"

#include <zov/pkcs/contentinfo.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    zovtest::exercise<ZOVASNPKCS7>({data, size});
    zovtest::exercise<ZOVASNContentInfo>({data, size});
    return 0;
}
