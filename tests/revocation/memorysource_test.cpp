// The memory sources, and the result codes of validation.
#include "internal/store/heldcertificates.h"
#include "sources.h"
#include "support/trace.h"

#include <zov/revocation/zovmemdatasrc.h>
#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovvebglobal.h>

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

// Checks how the two in-memory sources answer lookups by name, with the PKITS certificates and
// hand-made CRLs as stock. DER texts become a container that a source takes over, and the answer
// is turned back into DER for comparison. The plain source tries the exact encoding of the name
// first and compares names only when that finds nothing; the mapped one stops after the encoding.
// Further cases cover the held form given to path validation, shared ownership, tracing and the
// stepping of result codes.
std::unique_ptr<ZOVASNx500Name> common(std::string_view text) { return nameFromDer(commonNameDer(text)); }

TEST(MemorySource, AgreesWithAPlainSearchOnEveryIssuerOfPkits) {
    Ders pool;
    for (const std::string& file : listFiles(pkitsPath("certs"), ".crt")) pool.push_back(readFile(file));
    std::vector<std::string> subjectDers;
    std::vector<std::unique_ptr<ZOVASNx500Name>> subjects;
    for (const std::string& der : pool) {
        subjectDers.push_back(namesInCertificate(der).subject);
        subjects.push_back(nameFromDer(subjectDers.back()));
    }
    ZOVMemoryDataSource plain(certificatesOf(pool), nullptr);
    ZOVDNMappedMemoryDataSource mapped(certificatesOf(pool), nullptr);

    int foundByComparison = 0;
    for (const std::string& der : pool) {
        const std::string issuerDer = namesInCertificate(der).issuer;
        const auto issuer = nameFromDer(issuerDer);
        Ders exact, equal;
        for (size_t i = 0; i < pool.size(); ++i) {
            if (subjectDers[i] == issuerDer) exact.push_back(pool[i]);
        }
        // Runs only if no subject has the issuer's very encoding, the same condition under which
        // the plain source falls back to comparison.
        for (size_t i = 0; exact.empty() && i < pool.size(); ++i) {
            if (ZOVASNx500Name::compare(*subjects[i], *issuer) == 0) equal.push_back(pool[i]);
        }
        foundByComparison += !equal.empty();
        EXPECT_TRUE(take(mapped.getUserCertificates(*issuer)) == exact);
        EXPECT_TRUE(take(plain.getCACertificates(*issuer)) == (exact.empty() ? equal : exact));
    }
    // Makes sure that the pool has issuers whose encoding differs from that of the subject they
    // equal; otherwise the fallback would go untested.
    EXPECT_GE(foundByComparison, 4);
    EXPECT_EQ(take(mapped.getCertificates()).size(), pool.size());
}

// Path validation takes the held DER in place of the answer, and compares no names for those that the source chose by
// name: only the empty name is answered with certificates of any subject.
TEST(MemorySource, HandsPathValidationWhatItAnswersAndSaysWhichMatchTheName) {
    const auto held = [](ZOVDataSource& source, const ZOVASNx500Name& subject, bool named) {
        const auto found = zov::heldCertificates(source, subject, false);
        Ders ders;
        for (const zov::HeldCertificate& each : found.value()) {
            EXPECT_EQ(each.named, named);
            ders.emplace_back(zov::asText(each.asSigned.bytes()));
        }
        EXPECT_EQ(ders, take(source.getCACertificates(subject)));
        return ders;
    };
    Ders pool;
    for (const std::string& file : listFiles(pkitsPath("certs"), ".crt")) pool.push_back(readFile(file));
    ZOVMemoryDataSource all(certificatesOf(pool), nullptr);
    for (const std::string& der : pool) held(all, *nameFromDer(namesInCertificate(der).issuer), true);

    const Ders named{pkitsCert("GoodCACert"), pkitsCert("TrustAnchorRootCertificate")};
    ZOVMemoryDataSource few(certificatesOf(named), nullptr);
    EXPECT_EQ(held(few, ZOVASNx500Name(), false), named);
}

TEST(MemorySource, TakesTheEmptyNameForAllUnlessItIsASubject) {
    const Ders named{pkitsCert("GoodCACert"), pkitsCert("TrustAnchorRootCertificate")};
    const std::string nameless = pkitsCert("ValidDNnameConstraintsTest14EE");
    const ZOVASNx500Name empty;
    EXPECT_EQ(take(ZOVMemoryDataSource(certificatesOf(named), nullptr).getCACertificates(empty)), named);
    EXPECT_EQ(take(ZOVDNMappedMemoryDataSource(certificatesOf(named), nullptr).getCACertificates(empty)), Ders());
    // Once a certificate with an empty subject is in stock, the empty name is an exact match and
    // no longer stands for all.
    EXPECT_EQ(take(ZOVMemoryDataSource(certificatesOf({named[0], nameless}), nullptr).getCACertificates(empty)),
              Ders{nameless});
}

TEST(MemorySource, FindsCrlsByEncodingThenByComparisonThenGivesAll) {
    const std::string first = crlOf("Beta", 2), second = crlOf("Beta", 1), upper = crlOf("BETA"), other = crlOf("Z");
    // The answer for all is ordered by the issuer's encoding, not as given: Z is shortest and so
    // has the smallest length octet, E sorts before e, and the two Beta lists keep their given
    // order.
    const Ders given{first, upper, other, second}, all{other, upper, first, second};
    ZOVMemoryDataSource plain(nullptr, crlsOf(given));
    ZOVDNMappedMemoryDataSource mapped(nullptr, crlsOf(given));

    // Beta matches two encodings; beta matches none but equals three names; Gamma equals none, for
    // which the plain source gives all it has and the mapped one nothing.
    const struct {
        const char* name;
        Ders fromPlain, fromMapped;
    } cases[] = {{"Beta", {first, second}, {first, second}}, {"beta", {upper, first, second}, {}}, {"Gamma", all, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(take(plain.getCRLs(*common(c.name))), c.fromPlain) << c.name;
        EXPECT_EQ(take(plain.getARLs(*common(c.name))), c.fromPlain) << c.name;
        EXPECT_EQ(take(mapped.getARLs(*common(c.name))), c.fromMapped) << c.name;
    }
    EXPECT_EQ(take(mapped.getCRLs()), all);
    EXPECT_EQ(take(plain.getViaURI("http://example.com/a.crl")), all);
    EXPECT_EQ(take(mapped.getViaURI("http://example.com/a.crl")), Ders());
    // No certificates were given, and the answer is still an empty container, not null, which take
    // could not read.
    EXPECT_EQ(take(plain.getCACertificates(*common("Beta"))), Ders());
}

TEST(MemorySource, FollowsTheTeletexSwitchAfterItWasBuilt) {
    std::string teletex = crlOf("Z\xF8");
    // Turns the UTF8String tag (0C) into TeletexString (14) in place; the length octet stays
    // right, as the two content octets are kept.
    teletex[teletex.find("\x0C\x02Z")] = 0x14;
    // The second list makes the test strict: without a match the source would give both.
    ZOVMemoryDataSource source(nullptr, crlsOf({teletex, crlOf("Other")}));
    ZOVVEBGlobal::setT61asLatin1(true);
    EXPECT_EQ(take(source.getCRLs(*common("Z\xC3\xB8"))), Ders{teletex});
    // The switch is global to the process, so it is put back for the tests that follow.
    ZOVVEBGlobal::setT61asLatin1(false);
}

TEST(MemorySource, TheLastCopyDeletesTheContainers) {
    struct Watched : ZOVASNCertificateContainer {
        explicit Watched(bool& flag) : deleted(flag) {}
        ~Watched() override { deleted = true; }
        bool& deleted;
    };
    bool deleted = false;
    // The temporary source dies at the end of this statement, so from then on the duplicate alone
    // keeps the containers alive.
    std::unique_ptr<ZOVDataSource> copy(
        ZOVDNMappedMemoryDataSource(new Watched(deleted), crlsOf({crlOf("A")})).duplicate());
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(copy->isKindOf("ZOVDNMappedMemoryDataSource") && copy->isKindOf("ZOVDataSource"));
    EXPECT_EQ(take(copy->getCRLs(*common("A"))), Ders{crlOf("A")});
    copy.reset();
    EXPECT_TRUE(deleted);
}

TEST(MemorySource, TracesTheNamesThatItTries) {
    const std::string good = pkitsCert("GoodCACert");
    ZOVMemoryDataSource source(certificatesOf({pkitsCert("TrustAnchorRootCertificate"), good}), nullptr);
    // Upper case misses the encoding, so the source goes on to compare names, and it tries Trust
    // Anchor even after Good CA has matched.
    const auto name = pkitsName("GOOD CA");
    const TraceCapture trace(ZOVTrace::VAL, ZOVTrace::VALCHAIN);
    EXPECT_EQ(take(source.getCACertificates(*name)), Ders{good});
    EXPECT_EQ(trace.texts(),
              (Ders{"\nZOVMemoryDataSource - Looking for :\nCN=GOOD CA,O=Test Certificates 2011,C=US\n",
                    "\nZOVMemoryDataSource - Trying:\nCN=Good CA,O=Test Certificates 2011,C=US\n",
                    "\nZOVMemoryDataSource - Trying:\nCN=Trust Anchor,O=Test Certificates 2011,C=US\n"}));
}

TEST(ValidationCodes, StepThroughTheirBlock) {
    ZOVVAL_ERR code = ZOVVAL_ERR_INCORRECT_SIGALG;
    EXPECT_EQ(++code, 575075);
    // The last number of the block is followed by its first, not by 576000.
    code = static_cast<ZOVVAL_ERR>(575999);
    EXPECT_EQ(++code, 575000);
    EXPECT_EQ(++code, ZOVVAL_ERR_UNKNOWN_ERROR);
}

}  // namespace
