// Sixteen threads share the provider's caches of keys and verdicts, with more keys and more verdicts than either keeps,
// so that both forget entries while others read them. Every verdict must still be right.
#include "real_provider.h"

#include "../../backends/openssl/libcrypto.h"

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

// More than the 256 keys and the 256 verdicts that the caches keep.
constexpr size_t kKeys = 320;
constexpr size_t kMessages = 6;
constexpr size_t kThreads = 16;

struct Signer {
    ZOVKRYKeyPair pair;
    std::vector<ZOVBuffer> signatures;  ///< Of each message in turn.
};

std::string messageNumber(size_t number) { return "message " + std::to_string(number); }

TEST(SignatureCachesThreads, SixteenThreadsGetEveryVerdictRight) {
    const ZOVKRYAlgorithmFactory& provider = realProvider();
    std::vector<Signer> signers(kKeys);
    for (Signer& signer : signers) {
        signer.pair = owned(provider.make_ECDSA_PublicKeyGenAlgorithm(256))->generateKeyPair();
        const auto signing = owned(provider.make_ECDSAWithSHA256_SignatureAlgorithm(signer.pair.getPrivateKey()));
        for (size_t m = 0; m < kMessages; ++m) signer.signatures.push_back(signing->signData(viewOf(messageNumber(m))));
    }

    // Key k with message m and the signature of message s by key k, or by the next key when `foreign`: good only for
    // k's own signature of m. Each thread takes a quarter of them, from its own starting point.
    const size_t checks = kKeys * kMessages * kMessages * 2;
    std::latch start(kThreads);
    std::vector<size_t> wrong(kThreads), good(kThreads);
    const auto work = [&](size_t thread) {
        start.arrive_and_wait();
        for (size_t i = thread % 4; i < checks; i += 4) {
            const size_t index = (i + thread * checks / kThreads) % checks;
            const size_t s = index % kMessages, m = index / kMessages % kMessages;
            const size_t k = index / (kMessages * kMessages) % kKeys;
            const bool foreign = index >= checks / 2;
            const ZOVBuffer& signature = signers[foreign ? (k + 1) % kKeys : k].signatures[s];
            const bool expected = !foreign && s == m;
            const bool verified =
                owned(provider.make_ECDSAWithSHA256_VerificationAlgorithm(signers[k].pair.getPublicKey()))
                    ->verifyData(viewOf(messageNumber(m)), signature.get());
            wrong[thread] += verified != expected;
            good[thread] += verified;
        }
    };
    {
        std::vector<std::jthread> threads;
        for (size_t thread = 0; thread < kThreads; ++thread) threads.emplace_back(work, thread);
    }
    for (size_t thread = 0; thread < kThreads; ++thread) {
        EXPECT_EQ(wrong[thread], 0U) << thread;
        EXPECT_GT(good[thread], 0U) << thread;
    }
}

// A kept RSA key makes OpenSSL's form of it at its first check: threads whose verifications found it among the kept
// keys check with it at once, each its own message so that no verdict answers for it.
TEST(SignatureCachesThreads, ThreadsThatFoundAnRsaKeyFirstCheckWithItAtOnce) {
    const std::unique_ptr<ZOVKRYAlgorithmFactory> provider(realProvider().duplicate());
    const ZOVKRYKeyPair pair = owned(provider->make_RSA_PublicKeyGenAlgorithm(2048))->generateKeyPair();
    const auto signing = owned(provider->make_SHA256WithRSA_SignatureAlgorithm(pair.getPrivateKey()));
    std::vector<ZOVBuffer> signatures;
    for (size_t m = 0; m < kThreads; ++m) signatures.push_back(signing->signData(viewOf(messageNumber(m))));
    owned(provider->make_SHA256WithRSA_VerificationAlgorithm(pair.getPublicKey()));

    std::latch start(kThreads);
    std::vector<size_t> wrong(kThreads);
    const auto work = [&](size_t thread) {
        const auto verification = owned(provider->make_SHA256WithRSA_VerificationAlgorithm(pair.getPublicKey()));
        const ZOVASNCBuffer signature = signatures[thread].get();
        start.arrive_and_wait();
        wrong[thread] += !verification->verifyData(viewOf(messageNumber(thread)), signature);
        wrong[thread] += verification->verifyData(viewOf(messageNumber(thread + 1)), signature);
    };
    {
        std::vector<std::jthread> threads;
        for (size_t thread = 0; thread < kThreads; ++thread) threads.emplace_back(work, thread);
    }
    for (size_t thread = 0; thread < kThreads; ++thread) EXPECT_EQ(wrong[thread], 0U) << thread;
}

// What a shared key makes at first use, such as its RSA or EC_KEY: a maker that throws leaves it to the next call, and
// then one maker runs for all the threads that ask at once, which all get what it made.
void freeNumber(int* number) { delete number; }

TEST(MadeOnFirstUse, AFailedMakingIsTriedAgainAndThenMadeOnceForAllThreads) {
    const zov::openssl::MadeOnFirstUse<int, freeNumber> kept;
    std::atomic<int> makings = 0;
    EXPECT_THROW(kept.get([&]() -> zov::openssl::Handle<int, freeNumber> {
        ++makings;
        throw std::runtime_error("out of memory");
    }),
                 std::runtime_error);
    std::latch start(kThreads);
    std::vector<int*> got(kThreads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            got[i] = kept.get([&] {
                ++makings;
                return zov::openssl::Handle<int, freeNumber>(new int(7));
            });
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(makings, 2);
    for (int* const number : got) {
        ASSERT_EQ(number, got[0]);
        EXPECT_EQ(*number, 7);
    }
}

}  // namespace
