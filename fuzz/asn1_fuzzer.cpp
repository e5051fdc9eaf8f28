// Any bytes give a status, and whatever is read can be written and read again, in a schema that uses every type.
#include "der_mutator.h"
#include "support/every_type.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* fault = zovtest::faultInReading(zov::asText({data, size}))) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    return 0;
}
