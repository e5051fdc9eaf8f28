// Copies of the settings on several threads, which share one cache and one request signer.

#include "support/http_server.h"
#include "support/ocsp_messages.h"
#include "support/scripted_validator.h"

#include <zov/ocsp/zovocspcache.h>
#include <zov/validation/zovocspmanager.h>

#include <gtest/gtest.h>

#include <thread>

namespace zovtest {
namespace {

// Races a revoked answer against good ones for the same certificate in a single response cache,
// and expects the revoked one to be what remains. Six duplicates of one validator each run on
// their own thread, differing only in the responder they ask; the cache and the signing key are
// reached through pointers that the original's settings held when it was copied.
TEST(OcspThreads, RevokedOutlastsARacingGood) {
    const Identity ca = makeCa(), leaf = makeLeaf(ca), requestor = makeLeaf(ca);
    const std::string caDer = ca.der(), leafDer = leaf.der();
    const HttpServer saysGood(httpReply(ocspResponse(ca, singleResponse(leaf, ca, kOcspGood))));
    const HttpServer saysRevoked(httpReply(ocspResponse(ca, singleResponse(leaf, ca, kOcspRevoked))));
    const auto algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    ZOVOcspCache cache(32);
    ScriptedValidator original;
    original.settings.ocspClient = std::make_unique<ZOVOcspClient>(100'000, true, false, 30, 30, false);
    original.settings.ocspCache = &cache;
    original.settings.ocspSigningKey = &requestor.privateKey;
    original.settings.ocspSigningAlgorithm = algorithm.get();
    original.settings.ocspSignerCertificate = requestor.certificate.get();

    // Each duplicate is made and given its URL here, before its thread starts, so the original is
    // never copied while another thread is changing it.
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<ZOVValidator> own(original.duplicate());
        own->getValMethod()->ocspResponderURL = bufferOf((i == 0 ? saysRevoked : saysGood).url());
        threads.emplace_back([&, validator = std::move(own)] {
            ZOVASNx509Certificate issuer, subject;
            readInto(issuer, caDer);
            readInto(subject, leafDer);
            for (int round = 0; round < 10; ++round) {
                // With a nonce it asks and stores, and without one it looks the answer up.
                validator->getValMethod()->ocspSendNonce = round % 2 == 0;
                const int verdict =
                    ZOVOCSPManager{validator.get()}.validateNotRevoked(subject, issuer, nullptr, nullptr);
                // Either verdict is right on any thread: one whose responder says good may look up
                // the revoked answer that thread 0 stored.
                EXPECT_TRUE(verdict == 0 || verdict == ZOVVAL_ERR_REVOKED_CERT) << verdict;
            }
        });
    }
    // The threads hold references to locals of this test, so they must end before the cache is
    // read and those locals go.
    for (std::thread& thread : threads) thread.join();
    // Whichever thread stored last, a good answer must not have replaced the revoked one.
    EXPECT_EQ(cache.getResponseStatus(*requestAbout(leaf, ca), nullptr), ZOVVAL_ERR_REVOKED_CERT);
}

}  // namespace
}  // namespace zovtest
