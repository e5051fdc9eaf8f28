// Duplicates of one validator on several threads, over the same memory sources.
#include "support/forging.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/revocation/zovcrlcachemgr.h>

#include <gtest/gtest.h>

#include <atomic>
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

// Every thread reads the entries through the index that the first check made, and takes the signature's verdict from
// it.
TEST(EngineThreads, ShareTheIndexOfOneCachedCrl) {
    const Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), good = makeLeaf(ca), revoked = makeLeaf(ca);
    std::string entries;
    for (int i = 0; i < 2000; ++i) entries += entryFor(makeLeaf(ca, "CN=x" + std::to_string(i % 3)));
    entries += entryFor(revoked);
    const Engine engine({root.der()}, {ca.der()}, {crlBy(root), crlBy(ca, {.entries = entries})});
    ZOVCRLCacheManager cache(**engine.settings().getCrlDSList()->begin(), 0, 0);
    // Threads share DER, never decoded certificates.
    const std::string goodDer = good.der(), revokedDer = revoked.der();

    const auto work = [&](std::unique_ptr<ZOVValidator> validator, std::unique_ptr<ZOVCRLCacheManager> mine) {
        validator->getValMethod()->getCrlDSList()->clear();
        validator->getValMethod()->getCrlDSList()->insert(mine.get());
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(goodDer), nullptr), 0);
            EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(revokedDer), nullptr),
                      ZOVVAL_ERR_REVOKED_CERT);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(work, std::unique_ptr<ZOVValidator>(engine.validator().duplicate()),
                             std::make_unique<ZOVCRLCacheManager>(cache));
    }
    for (std::thread& thread : threads) thread.join();
}

// Many leaves of one issuer that one memory source holds, validated at once on sixteen threads: each thread decodes the
// issuer and the root from the source's shared DER once and keeps them, while another thread keeps checking more keys
// than the provider keeps, so that the keys and verdicts that the validations kept in it keep leaving while they are
// used, and a leaf under another key with the issuer's name never passes.
TEST(EngineThreads, ShareTheCertificatesThatOneSourceHolds) {
    const Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), impostor = makeCa("CN=CA", &root);
    Ders leaves;
    for (int i = 0; i < 8; ++i) leaves.push_back(makeLeaf(ca, "CN=leaf" + std::to_string(i)).der());
    const std::string forged = makeLeaf(impostor).der();
    const Engine engine({root.der()}, {ca.der()});

    const auto work = [&](std::unique_ptr<ZOVValidator> validator, int first) {
        for (int i = 0; i < 16; ++i) {
            const std::string& leaf = leaves[(first + i) % leaves.size()];
            EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(leaf), nullptr), 0);
            EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(forged), nullptr),
                      ZOVVAL_ERR_SIGNATURE_MISMATCH);
        }
    };
    std::vector<Identity> others(300);
    for (Identity& other : others) other = makeCa("CN=other");
    std::atomic<bool> done = false;
    std::thread crowding([&] {
        while (!done) {
            // Twice each, since a key's verdicts are kept from its second use on.
            for (size_t i = 0; i < 2 * others.size() && !done; ++i) {
                const ZOVASNx509Certificate& other = *others[i / 2].certificate;
                EXPECT_TRUE(ZOVKRYUtility::isSignedBy(other, other, nullptr));
            }
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back(work, std::unique_ptr<ZOVValidator>(engine.validator().duplicate()), i);
    }
    for (std::thread& thread : threads) thread.join();
    done = true;
    crowding.join();
}

// Validations on eight threads over more CRLs than the memo keeps, some with a twin that has the same signature and
// other entries: the facts of each list keep leaving and coming back, and taking each other's place, while other
// threads read them.
TEST(EngineThreads, KeepAndDropTheFactsOfCrlsWhileOthersReadThem) {
    const Identity root = makeCa("CN=Root"), leaf = makeLeaf(root);
    std::string near(zov::asText(leaf.tbs().serialNumber.bytes()));
    near.back() ^= 1;
    std::vector<std::pair<std::string, int>> lists;
    for (long i = 0; i < 25; ++i) {
        const std::string genuine =
            crlBy(root, {.entries = tlv(0x30, tlv(0x02, near) + tlv(0x18, timeIn(-60))), .thisUpdate = -100 - i});
        std::string twin = genuine;
        twin[twin.find(tlv(0x02, near)) + 1 + near.size()] ^= 1;
        lists.insert(lists.end(),
                     {{crlBy(root, {.thisUpdate = -100 - i}), 0},
                      {crlBy(root, {.entries = entryFor(leaf), .thisUpdate = -100 - i}), ZOVVAL_ERR_REVOKED_CERT},
                      {genuine, 0},
                      {twin, ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED}});
    }
    // Threads share DER, never decoded certificates.
    const std::string rootDer = root.der(), leafDer = leaf.der();
    const auto work = [&](size_t first) {
        for (size_t i = 0; i < 2 * lists.size(); ++i) {
            const auto& [crl, expected] = lists[(first + i) % lists.size()];
            EXPECT_EQ(Engine({rootDer}, {}, {crl}).validate(leafDer), expected);
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 8; ++i) threads.emplace_back(work, i * 13);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
