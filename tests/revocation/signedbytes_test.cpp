// What the sources give back for a CRL still has the bytes that its issuer signed.
#include "sources.h"
#include "support/forging.h"
#include "support/http_server.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovhttpdatasource.h>
#include <zov/revocation/zovmemdatasrc.h>
#include <zov/store/zovstoreitems.h>

#include <gtest/gtest.h>

#include <functional>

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
    const Identity ca = makeCa(), listed = makeLeaf(ca, "CN=listed");
    dir.write("ca.pem", ca.pem());
    // A CRL number whose `critical FALSE` is spelled out, and signed so; encoding it anew drops that.
    const std::string received =
        crlBy(ca, {.entries = entryFor(listed), .extensions = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"))});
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
            // A pointer to the entries that nothing is written through leaves the bytes as they were signed.
            unsigned char* octets = nullptr;
            unsigned int length = 0;
            ASSERT_EQ((*answer)[0]->tbsCertList.revokedCertificates.get_value(octets, length), 0);
            EXPECT_EQ(toHex(bytesOf(ZOVCrlItem(*(*answer)[0], ZOVBuffer()).getCrlDER())), toHex(received));
        }
    }
}

// The pointer that get_value hands out lets its caller write. A copy that borrows its entries from the buffer of a
// source must take its own bytes first: else the write shows in every later copy, and the changed copy still passes
// for the list whose signature a validation checked. Handing out the pointer counts as a change, so that neither an
// encoding nor an index made before it is taken for the list as it stands.
TEST(SignedBytes, AWriteIntoOneCopyOfACrlReachesNoOtherAndPassesForNoCheckedList) {
    const Identity root = makeCa("CN=Root"), listed = makeLeaf(root, "CN=listed");
    // Made once: its revocation date is taken from the clock, which may pass a second between two makings.
    const std::string listedEntry = entryFor(listed);
    const std::string received = crlBy(root, {.entries = listedEntry});
    // The last octet of the serial number of the one entry (SEQUENCE, length, INTEGER, length, value).
    const std::size_t serialEnd = received.find(listedEntry) + 3 + static_cast<unsigned char>(listedEntry[3]);
    std::string forged = received;
    forged[serialEnd] ^= 1;
    const HttpServer server(httpReply(received, "Cache-Control: max-age=600\r\n"));
    const std::string url = server.url("/root.crl");
    const std::string point = tlv(0x30, tlv(0x30, tlv(0xA0, tlv(0xA0, tlv(0x86, url)))));
    const Identity leaf = makeLeaf(root, "CN=leaf", extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints, point));

    const auto validate = [&](ZOVDataSource& lists) {
        ZOVMemoryDataSource roots(certificatesOf({root.der()}), crlsOf({})), none(certificatesOf({}), crlsOf({}));
        const ZOVPrioritySet<ZOVDataSource*> trusted{&roots}, pool{&none}, crls{&lists};
        ZOVVALMethod::PKIX settings(&trusted, &pool, &crls, nullptr);
        settings.revocationChecking = true;
        const std::unique_ptr<ZOVValidator> validator(ZOVValidator::create(settings));
        return validator->validateCertificate(*leaf.certificate, nullptr);
    };
    const auto lists = [&](const ZOVASNCertificateList& crl) {
        ZOVASNRevokedCertificate entry;
        return crl.tbsCertList.findRevokedCertificate(listed.tbs().serialNumber, entry, false, crl.tbsCertList.issuer);
    };
    // Flips the last octet of the serial number in place, and gives the entries as they were before.
    const auto flip = [&](ZOVASNCertificateList& crl) {
        unsigned char* octets = nullptr;
        unsigned int length = 0;
        EXPECT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
        std::string before(reinterpret_cast<const char*>(octets), length);
        if (length > 3) octets[3 + octets[3]] ^= 1;
        return before;
    };

    struct Lender {
        const char* name;
        std::function<std::unique_ptr<ZOVDataSource>()> make;
        int dropped;  // Answers before the one that is changed.
    };
    ScriptedSource upstream([&](const ZOVASNx500Name&, bool) { return crlsOf({received}); });
    const Lender kLenders[] = {
        {"memory", [&] { return std::make_unique<ZOVMemoryDataSource>(certificatesOf({}), crlsOf({received})); }, 0},
        {"mapped memory",
         [&] { return std::make_unique<ZOVDNMappedMemoryDataSource>(certificatesOf({}), crlsOf({received})); }, 0},
        // The cache's first answer is its source's, which shares the cache's index; the later ones borrow.
        {"CRL cache, first answer", [&] { return std::make_unique<ZOVCRLCacheManager>(upstream, 0, 0); }, 0},
        {"CRL cache, later answer", [&] { return std::make_unique<ZOVCRLCacheManager>(upstream, 0, 0); }, 1},
        {"HTTP cache", [&] { return std::make_unique<ZOVHttpDataSource>(nullptr, true, 0); }, 0},
    };
    for (const Lender& lender : kLenders) {
        SCOPED_TRACE(lender.name);
        const std::unique_ptr<ZOVDataSource> source = lender.make();
        const auto ask = [&](ZOVDataSource& from) {
            Answer answer(dynamic_cast<ZOVHttpDataSource*>(&from) ? from.getViaURI(url)
                                                                  : from.getCRLs(root.tbs().subject));
            EXPECT_EQ(answer->size(), 1U);
            return answer;
        };
        for (int i = 0; i < lender.dropped; ++i) ask(*source);
        Answer changed = ask(*source);
        ZOVASNCertificateList& copy = *(*changed)[0];
        // The memory of validations now knows the list by its bytes and by the buffer that lends them.
        ASSERT_EQ(validate(*source), 0);
        // Encodings and an index made before the write.
        ASSERT_EQ(toHex(derOf(copy)), toHex(received));
        ASSERT_EQ(toHex(derOf(copy.tbsCertList.revokedCertificates)), toHex(tlv(0x30, listedEntry)));
        ASSERT_TRUE(lists(copy));

        ASSERT_EQ(toHex(flip(copy)), toHex(listedEntry));
        EXPECT_EQ(toHex(derOf(copy)), toHex(forged));
        EXPECT_FALSE(lists(copy));
        // Written back after that look-up, and then once more.
        flip(copy);
        EXPECT_EQ(toHex(derOf(copy)), toHex(received));
        EXPECT_TRUE(lists(copy));
        flip(copy);
        EXPECT_FALSE(lists(copy));

        const std::unique_ptr<ZOVDataSource> duplicate(source->duplicate());
        for (ZOVDataSource* from : {source.get(), duplicate.get()}) {
            const Answer next = ask(*from);
            EXPECT_EQ(toHex(derOf(*(*next)[0])), toHex(received));
            EXPECT_TRUE(lists(*(*next)[0]));
        }
        EXPECT_EQ(validate(*source), 0);

        // Handed over as it is, the changed copy is checked anew, and its signature fails; so does that of the same
        // bytes from elsewhere, which no validation may take for checked.
        ScriptedSource handing(
            [&](const ZOVASNx500Name&, bool) { return changed ? changed.release() : new ZOVASNCRLContainer; });
        EXPECT_EQ(validate(handing), ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED);
        ScriptedSource forging([&](const ZOVASNx500Name&, bool) { return crlsOf({forged}); });
        EXPECT_EQ(validate(forging), ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED);
    }
}

}  // namespace
