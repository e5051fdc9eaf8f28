// What the sources give back for a CRL still has the bytes that its issuer signed.
#include "sources.h"
#include "support/forging.h"
#include "support/http_server.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovhttpdatasource.h>
#include <zov/revocation/zovmemdatasrc.h>
#include <zov/store/zovstoreitems.h>

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

using Answer = std::unique_ptr<ZOVASNCRLContainer>;

/// Puts the CRL into a source and asks it twice, since a cache may answer the second time from what it kept.
struct Path {
    const char* name;
    std::vector<Answer> (*ask)(const std::string& crl, const ZOVASNx500Name& issuer);
};

template <class Source>
std::vector<Answer> fromMemory(const std::string& crl, const ZOVASNx500Name& issuer) {
    Source source(certificatesOf({}), crlsOf({crl}));
    std::vector<Answer> answers;
    for (int round = 0; round < 2; ++round) answers.emplace_back(source.getCRLs(issuer));
    return answers;
}

std::vector<Answer> fromCache(const std::string& crl, const ZOVASNx500Name& issuer) {
    ScriptedSource source([&](const ZOVASNx500Name&, bool) { return crlsOf({crl}); });
    ZOVCRLCacheManager cache(source, 0, 0);
    std::vector<Answer> answers;
    for (int round = 0; round < 2; ++round) answers.emplace_back(cache.getCRLs(issuer));
    return answers;
}

std::vector<Answer> fromHttp(const std::string& crl, const ZOVASNx500Name&) {
    const HttpServer server(httpReply(crl, "Cache-Control: max-age=600\r\n"));
    ZOVHttpDataSource source(nullptr, true, 0);
    std::vector<Answer> answers;
    for (int round = 0; round < 2; ++round) answers.emplace_back(source.getViaURI(server.url("/ca.crl")));
    return answers;
}

constexpr Path kPaths[] = {
    {"memory", fromMemory<ZOVMemoryDataSource>},
    {"mapped memory", fromMemory<ZOVDNMappedMemoryDataSource>},
    {"CRL cache", fromCache},
    {"HTTP cache", fromHttp},
};

TEST(SignedBytes, CrlWithAnExplicitDefaultStillVerifiesAfterEverySource) {
    const TempDir dir;
    const Identity ca = makeCa();
    dir.write("ca.pem", ca.pem());
    // A CRL number whose `critical FALSE` is spelled out, and signed so; encoding it anew drops that.
    const std::string received = crlBy(ca, {.extensions = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"))});
    const auto verifies = [&](const std::string& der) {
        dir.write("crl.der", der);
        return dir.run("openssl crl -inform DER -in crl.der -CAfile ca.pem -noout 2>&1") == "verify OK\n";
    };
    ASSERT_TRUE(verifies(received));

    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        for (const Answer& answer : path.ask(received, ca.tbs().subject)) {
            ASSERT_EQ(answer->size(), 1U);
            // The signed part as validation checks it, which a store item shows.
            const std::string given = bytesOf(ZOVCrlItem(*(*answer)[0], ZOVBuffer()).getCrlDER());
            EXPECT_EQ(toHex(given), toHex(received));
            EXPECT_TRUE(verifies(given));
        }
    }
}

}  // namespace
