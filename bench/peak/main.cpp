// The highest heap in use while a PKCS #12 store opens, for the benchmark's OpenPkcs12Store cases:
//
//     zov_bench_peak FILE PASSWORD
//
// prints it in bytes, less the heap before the open. The store is opened once first, so that what the library sets up
// on its first use is not counted, as it is not where the benchmark program measures the open itself. It is a program
// of its own because it wraps the C library's allocation functions (heappeak.cpp), which would slow every case of the
// benchmark program.
#include "heappeak.h"
#include "support/items.h"

#include <zov/pkcs12/zovp12datastore.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE PASSWORD\n", argv[0]);
        return 2;
    }
    try {
        const ZOVPasswordEncryptor password = zovtest::passwordOf(argv[2]);
        { const ZOVP12DataStoreImpl warmUp(password, argv[1], true); }
        double peak = 0;
        {
            const bench::HeapPeak watch;
            const ZOVP12DataStoreImpl store(password, argv[1], true);
            peak = watch.rise();
        }
        std::printf("%.0f\n", peak);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[1], failure.what());
    } catch (...) {
        std::fprintf(stderr, "%s: the store does not open\n", argv[1]);
    }
    return 1;
}
