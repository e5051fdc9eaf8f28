// Duplicates of the sources, each on a thread of its own.
#include "http/client.h"
#include "sources.h"
#include "support/ldap_server.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovdirdatasrc.h>
#include <zov/revocation/zovhttpdatasource.h>
#include <zov/revocation/zovmemdatasrc.h>

#include <gtest/gtest.h>

#include <thread>

using namespace zovtest;

namespace {

/// The original goes first, so that one of the threads frees what the duplicates share.
void onThreads(std::unique_ptr<ZOVDataSource> original, const std::function<void(ZOVDataSource&, int)>& step) {
    // One duplicate per thread. The vector gets its full size here and is never resized, so the
    // references that the threads take to its elements stay valid.
    std::vector<std::unique_ptr<ZOVDataSource>> copies(4);
    for (auto& copy : copies) copy.reset(original->duplicate());
    // Dropped before a thread starts, so what the duplicates share is held by them alone, and the
    // last one to go has to free it.
    original.reset();
    std::vector<std::thread> threads;
    for (auto& copy : copies) {
        threads.emplace_back([&step, &copy] {
            for (int i = 0; i < 200; ++i) step(*copy, i);
            // Released inside the thread, not when the vector is destroyed, so that releases
            // overlap each other and other threads' look-ups.
            copy.reset();
        });
    }
    // The threads hold references to step and to the vector's elements, so they must have ended
    // before this function returns.
    for (std::thread& thread : threads) thread.join();
}

TEST(SourceThreads, ShareACrlCacheOverAMemorySource) {
    // One CRL is out of date and the cache is too small, so that entries keep coming and going.
    const Ders crls{crlOf("a"), crlOf("b", 1, "200102000000Z"), crlOf("c")};
    // Declared before the cache made over it, so it outlives the threads' use of that cache.
    ZOVMemoryDataSource memory(nullptr, crlsOf(crls));
    onThreads(std::make_unique<ZOVCRLCacheManager>(memory, 0, 4), [&](ZOVDataSource& cache, int i) {
        // The letter and the expected CRL step together: i = 4 asks for "B" and expects crls[1],
        // the CRL of "b". A name in the other case must therefore find the same CRL.
        const auto name = nameFromDer(commonNameDer(std::string(1, "abcABC"[i % 6])));
        // Every fifth step asks for ARLs instead, and expects the same answer: i = 5 asks for "C"
        // and gets crls[2].
        EXPECT_EQ(take(i % 5 ? cache.getCRLs(*name) : cache.getARLs(*name)), Ders{crls[i % 3]});
        // The result is of no interest. The call is here to read the counters while other threads
        // change them.
        cache.GetStats();
    });
}

// The copies that the threads are given share one index of the entries, which the first look-up builds.
TEST(SourceThreads, LookUpInTheCopiesOfOneCrl) {
    const std::string time = tlv(0x17, "200101000000Z");
    std::string entries;
    // Serials are two octets, 0x01 and then 0 to 250, so they run from 0x100 to 0x1FA. With 1000
    // entries each serial occurs three or four times, and the index has to cope with duplicates.
    for (int i = 0; i < 1000; ++i)
        entries += tlv(0x30, tlv(0x02, std::string{'\x01', static_cast<char>(i % 251)}) + time);
    const std::string algorithm = fromHex("300d 06092a864886f70d01010b 0500");
    const std::string crl = tlv(
        0x30, tlv(0x30, algorithm + commonNameDer("a") + time + tlv(0x30, entries)) + algorithm + fromHex("0302 0001"));
    ZOVMemoryDataSource memory(nullptr, crlsOf({crl}));
    // Two rounds: the first duplicates the memory source itself, the second, marked by the null
    // pointer, a cache over it.
    for (ZOVDataSource* source : {static_cast<ZOVDataSource*>(&memory), static_cast<ZOVDataSource*>(nullptr)}) {
        ZOVCRLCacheManager cache(memory, 0, 0);
        onThreads(std::unique_ptr<ZOVDataSource>((source ? source : &cache)->duplicate()),
                  [&](ZOVDataSource& each, int i) {
                      // Threads share DER, never decoded trees.
                      const std::unique_ptr<ZOVASNCRLContainer> crls(each.getCRLs(*nameFromDer(commonNameDer("a"))));
                      // A failed ASSERT returns from this lambda alone: the thread goes on with
                      // its next step.
                      ASSERT_EQ(crls->size(), 1UL);
                      const ZOVASNTBSCertList& tbs = (*crls)[0]->tbsCertList;
                      ZOVASNInteger serial;
                      ZOVASNRevokedCertificate found;
                      ASSERT_EQ(serial.set_value(0x100 + 2 * i), 0);
                      // Even offsets from 0x100 are sought. i = 125 gives 0x1FA, the last serial
                      // listed; i = 126 gives 0x1FC, which must not be found.
                      EXPECT_EQ(tbs.findRevokedCertificate(serial, found, true, tbs.issuer), 2 * i < 251);
                  });
    }
}

TEST(SourceThreads, ShareACrlCacheOverADirectory) {
    const PkitsDirectory directory;
    ZOVDIRDataSource source(directory.connect());
    const Ders good{pkitsCrl("GoodCACRL")};
    onThreads(std::make_unique<ZOVCRLCacheManager>(source, 0, 0), [&](ZOVDataSource& cache, int i) {
        // Odd steps ask for a name that the directory has, even ones for a name that it lacks, so
        // hits and empty answers mix in one shared cache.
        EXPECT_EQ(take(cache.getCRLs(*pkitsName(i % 2 ? "Good CA" : "Nobody"))), i % 2 ? good : Ders());
    });
}

TEST(SourceThreads, ShareDownloads) {
    const auto exchange = [](const ZOVCURLAgent& agent) {
        // The CRL is issued in the name of the URL, so a response handed to the wrong request
        // shows up in the comparison.
        agent.response = crlOf(agent.url.view());
        // Of the 25 URLs, those ending in 0, 10 and 20 get no lifetime and the others 600, so both
        // kinds are asked for side by side.
        agent.maxAge = agent.url.view().ends_with('0') ? 0 : 600;
        return 0;
    };
    auto* const client = new ZOVHttpCRLClient(agentThat(exchange), kNoCurl, 1000, 30, 0, false);
    onThreads(std::make_unique<ZOVHttpDataSource>(client, true, 0), [](ZOVDataSource& source, int i) {
        // 200 steps over 25 URLs: each thread asks for each URL eight times.
        const std::string url = "http://a/" + std::to_string(i % 25);
        EXPECT_EQ(take(source.getViaURI(url)), Ders{crlOf(url)});
    });
}

}  // namespace
