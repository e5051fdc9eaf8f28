// Many threads meet on the first use of the provider, of its algorithms and of a curve, with keys that they share.
#include "real_provider.h"
#include "support/own_process.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>

#include <latch>
#include <thread>

using namespace zovtest;

namespace {

// Eight threads sign, verify, derive a key and encrypt for ten rounds each, with the same RSA and
// EC keys. Half go through the composite factory and half straight to the provider. A first use
// happens once per process, so the test needs a process of its own.
TEST(ProviderThreads, FirstUseFromManyThreads) {
    ZOV_TEST_IN_OWN_PROCESS();
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:1024"), ec("EC -pkeyopt group:P-256");
    const ZOVKRYCompositeAlgorithmFactory composite;
    constexpr int kThreads = 8;
    std::latch start(kThreads);

    const auto work = [&](bool throughComposite) {
        // No thread goes on until all eight have arrived, so their first calls fall as close
        // together as possible.
        start.arrive_and_wait();
        const ZOVKRYAlgorithmFactory& factory = throughComposite ? composite : realProvider();
        const ZOVASNCBuffer text = viewOf("text");
        for (int round = 0; round < 10; ++round) {
            ZOVBuffer signature = owned(factory.make_ECDSAWithSHA256_SignatureAlgorithm(ec.privateKey))->signData(text);
            EXPECT_TRUE(owned(factory.make_ECDSAWithSHA256_VerificationAlgorithm(ec.publicKey))
                            ->verifyData(text, signature.get()));
            signature = owned(factory.make_SHA256WithRSA_SignatureAlgorithm(rsa.privateKey))->signData(text);
            EXPECT_TRUE(owned(factory.make_SHA256WithRSA_VerificationAlgorithm(rsa.publicKey))
                            ->verifyData(text, signature.get()));
            const ZOVKRYKey key =
                owned(factory.make_PFXRC4WithSHA1_SecretKeyGenAlgorithm(40, text, text, 2))->generateKey();
            EXPECT_EQ(owned(factory.make_RC4_EncryptionAlgorithm(key))->encryptData(text).size(), 4U);
        }
    };
    // Declared last, so that its destructor joins the threads before the keys, the latch and the
    // lambda that they use are destroyed.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i % 2 == 0);
}

}  // namespace
