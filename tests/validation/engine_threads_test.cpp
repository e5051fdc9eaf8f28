// Duplicates of one validator on several threads, over the same memory sources.
#include "support/validation.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zovtest;

TEST(EngineThreads, DuplicatesShareTheirSources) {
    const Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), good = makeLeaf(ca), revoked = makeLeaf(ca);
    const Engine engine({root.der()}, {ca.der()}, {derOf(*makeCrl(root)), derOf(*makeCrl(ca, {&revoked}))});
    const auto work = [](std::unique_ptr<ZOVValidator> validator, const std::string& der, int expected) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(der), nullptr), expected);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(work, std::unique_ptr<ZOVValidator>(engine.validator().duplicate()),
                             (i % 2 ? revoked : good).der(), i % 2 ? ZOVVAL_ERR_REVOKED_CERT : 0);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
