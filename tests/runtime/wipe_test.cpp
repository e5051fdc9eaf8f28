// Secrets must not outlive their buffers in memory that went back to the allocator.

#include "support/heapwatch.h"

#include <zov/runtime/zovbuffer.h>

#include <gtest/gtest.h>

namespace {

constexpr char kSecret[] = "correct horse battery staple";

// Every way in which a buffer lets go of storage: growth, copy on write, cuts, replacement and destruction.
int leaksOfBuffers(ZOVASNSecurityType type) {
    const zovtest::HeapWatch watch(kSecret);
    {
        ZOVASNBuffer owned(type);
        for (int i = 0; i < 100; ++i) owned.append(kSecret);
        owned.extend(100'000);
        owned.truncate(30);

        ZOVFastBuffer shared = ZOVBuffer(owned);
        ZOVFastBuffer copy = shared;
        copy.append('x');
        copy.crop(20);
        ZOVFastBuffer plain(4, 0);
        plain.prepend(shared);
        plain += shared + shared;
        shared.assign(ZOVFastBuffer(1000, 0), 1000);

        ZOVASNBuffer moved;
        moved = std::move(owned);
        moved = ZOVASNBuffer();
    }
    return watch.leaks();
}

TEST(Wiping, NoReleasedBlockHoldsASecret) {
    EXPECT_EQ(leaksOfBuffers(ASN_SECURE), 0);
    EXPECT_GT(leaksOfBuffers(ASN_NORMAL), 0) << "the watch sees nothing";
}

}  // namespace
