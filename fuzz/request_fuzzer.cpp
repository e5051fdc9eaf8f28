// Reads, writes and dumps a certification request.
// Seeds: x509/requests/*.der

#include "der_mutator.h"
#include "support/der.h"

#include <zov/pkcs/pkcs10.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    zovtest::exercise<ZOVASNCertificationRequest>({data, size});
    return 0;
}
