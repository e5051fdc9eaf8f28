// Building and validating paths, where PKITS does not reach: hostile pools, odd encodings and the validator's contract.
#include "internal/runtime/hashmix.h"
#include "internal/x509/exactencoding.h"
#include "support/fakeclock.h"
#include "support/forging.h"
#include "support/genpkey.h"
#include "support/names.h"
#include "support/trace.h"

#include <zov/revocation/zovcrlcachemgr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

using namespace zovtest;

class Paths : public testing::Test {
protected:
    const Identity root = makeCa("CN=Root");
    const Identity ca = makeCa("CN=CA", &root);
    const Identity leaf = makeLeaf(ca);
    const Engine engine{{root.der()}};
};

TEST_F(Paths, AFlawedCertificateIsRefusedWithItsCodeAndNamed) {
    using Tbs = ZOVASNTBSCertificate;
    const auto with = [&](const std::string& extensions) {
        return edited(leaf, ca, [&](Tbs& tbs) { readInto(tbs.extensions.value, tlv(0x30, extensions)); });
    };
    const auto extension = [&](zov::Arcs id, std::string_view hex) { return with(extensionDer(id, fromHex(hex))); };
    const std::string usage = extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0780"));
    const std::string unknown = extensionDer(ZOVASNOID::VALUE_TLSFeature, fromHex("3000"));
    std::string relative;
    for (int i = 0; i < 5; ++i) relative += fromHex("300e a00c a10a 3008 0603550403 0c0161");
    // RFC 5280, 4.2.1.4: a critical list of policies must be understood, its qualifiers included.
    const auto policies = [&](const std::string& qualifiers, bool critical) {
        const std::string information = tlv(0x30, fromHex("06022a03") + tlv(0x30, qualifiers));
        return with(extensionDer(ZOVASNOID::VALUE_CertificatePolicies, tlv(0x30, information), critical));
    };
    const std::string cps = tlv(0x30, fromHex("06082b06010505070201") + tlv(0x16, "https://cps.example/"));
    const std::string notice = fromHex("300c 06082b06010505070202 3000"), other = fromHex("3007 06022a04 020107");

    const std::pair<std::string, int> kCases[] = {
        {with(usage + unknown), 0},
        {with(extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints, tlv(0x30, relative))),
         ZOVVAL_ERR_UNKNOWN_CRL_DIST_PTS},
        {with(usage + unknown + usage), ZOVVAL_ERR_DUP_XTNS},
        {with(unknown + usage + unknown), ZOVVAL_ERR_DUP_XTNS},
        {extension(ZOVASNOID::VALUE_BasicConstraints, "3000 00"), ZOVVAL_ERR_ASN_ERROR},
        {extension(ZOVASNOID::VALUE_BasicConstraints, "3006 0101ff 0201ff"), ZOVVAL_ERR_ASN_ERROR},
        {extension(ZOVASNOID::VALUE_PolicyConstraints, "3000"), ZOVVAL_ERR_EMPTY_POLICY_CONSTRAINTS},
        {extension(ZOVASNOID::VALUE_NameConstraints, "3009 a000 a105 3003 820161"), ZOVVAL_ERR_ASN_ERROR},
        {extension(ZOVASNOID::VALUE_NameConstraints, "300a a008 3006 820161 800101"),
         ZOVVAL_ERR_NAME_CONSTRAINTS_MIN_NOT_ZERO},
        {extension(ZOVASNOID::VALUE_NameConstraints, "300a a008 3006 820161 810101"),
         ZOVVAL_ERR_NAME_CONSTRAINTS_MAX_PRESENT},
        {extension(ZOVASNOID::VALUE_NameConstraints, "3000"), ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT},
        // A DNS name in the constructed form, and a name of no known form.
        {extension(ZOVASNOID::VALUE_SubjectAlternativeName, "3005 a203 160161"), ZOVVAL_ERR_ASN_ERROR},
        {extension(ZOVASNOID::VALUE_IssuerAlternativeName, "3003 890161"), ZOVVAL_ERR_ASN_ERROR},
        // Legal, though the library's own classes fail on them: an X.400 address, and an unknown policy qualifier.
        {extension(ZOVASNOID::VALUE_SubjectAlternativeName, "3004 a302 3000"), 0},
        {extension(ZOVASNOID::VALUE_CertificatePolicies, "3011 300f 06022a03 3009 3007 06022a04 020107"), 0},
        {policies(cps + notice, true), 0},
        {policies(cps + other, false), 0},
        {policies(other, true), ZOVVAL_ERR_UNKNOWN_CRIT_XTNS},
        {policies(notice + other, true), ZOVVAL_ERR_UNKNOWN_CRIT_XTNS},
        {policies(fromHex("3003 020107"), true), ZOVVAL_ERR_ASN_ERROR},
        {edited(leaf, ca, [](Tbs& tbs) { tbs.version.set_value(ZOV_X509_V1); }), ZOVVAL_ERR_VER_EXCLUDES_EXTNS},
        {edited(leaf, ca,
                [](Tbs& tbs) {
                    tbs.version.set_value(ZOV_X509_V1);
                    readInto(tbs.subjectUniqueID, fromHex("8202 0001"));
                }),
         ZOVVAL_ERR_VER_EXCLUDES_UNIQUE_IDS},
        {edited(leaf, ca, [](Tbs& tbs) { tbs.version.value.set_value(3); }), ZOVVAL_ERR_UNKNOWN_VERSION},
        {edited(leaf, ca, [](Tbs& tbs) { readInto(tbs.subject, tlv(0x30, "")); }), ZOVVAL_ERR_MISSING_SUBJECTALTNAME},
        {edited(leaf, ca, [](Tbs& tbs) { tbs.signature.algorithm.set_value(ZOVASNOID::VALUE_EC_ecdsa_with_SHA384); }),
         ZOVVAL_ERR_SIGALG_MISMATCH},
        {endingAt(timeIn(3600, "+0200"), leaf, ca), ZOVVAL_ERR_CERT_EXPIRED},
        {endingAt(timeIn(-3600, "-0200"), leaf, ca), 0},
        {endingAt(timeIn(86400, ""), leaf, ca), ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {endingAt("20990230000000Z", leaf, ca), ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {endingAt("18991231000000Z", leaf, ca), ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {endingAt("99991231235959Z", leaf, ca), 0},
    };
    for (const auto& each : kCases) {
        SCOPED_TRACE(&each - kCases);
        engine.settings().clear();
        EXPECT_EQ(engine.validate(each.first, {ca.der()}), each.second) << engine.settings().eventLog.view();
        EXPECT_EQ(engine.settings().eventLog.empty(), each.second == 0);
        EXPECT_EQ(engine.settings().valFailSubjectNames.view().find("[Issuer=]CN=CA") == ZOVString::npos,
                  each.second == 0);
    }
    EXPECT_EQ(engine.validator().validateCertificate(ZOVASNx509Certificate(), nullptr), ZOVVAL_ERR_ASN_ERROR);
}

// Validation reads the caller's certificate and leaves it as it was: the encoding that it keeps stays valid. A
// signature that is not whole octets is still refused.
TEST_F(Paths, AValidationLeavesTheCallersCertificateAsItWas) {
    ZOVASNx509Certificate given;
    ASSERT_EQ(readInto(given, leaf.der()), 0);
    ASSERT_EQ(derOf(given), leaf.der());
    ASSERT_TRUE(given.is_encoding_valid());
    EXPECT_EQ(engine.validator().validateCertificate(given, certificatesFrom({ca.der()}).get()), 0);
    EXPECT_TRUE(given.is_encoding_valid());
    EXPECT_TRUE(given.signatureValue.is_encoding_valid());

    // One unused bit, which is zero, as a BIT STRING may have: the signature is no longer whole octets.
    std::string odd = leaf.der();
    const std::size_t at = odd.rfind(derOf(given.signatureValue));
    ASSERT_NE(at, std::string::npos);
    const std::size_t unused = at + derOf(given.signatureValue).size() - given.signatureValue.bytes().size() - 1;
    ASSERT_EQ(odd[unused], '\0');
    odd[unused] = 1;
    odd.back() = static_cast<char>(odd.back() & 0xFE);
    EXPECT_EQ(engine.validate(odd, {ca.der()}), ZOVVAL_ERR_SIGNATURE_MISMATCH);
}

TEST_F(Paths, AnMd5SignatureIsRefused) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:1024");
    const Identity issuer = makeIdentity("CN=RSA", &root, caExtensions(), ZOVKRYKeyPair(rsa.publicKey, rsa.privateKey));
    for (const auto& [algorithm, code] :
         {std::pair<const char*, int>{"rsawithsha1", 0}, {"rsawithmd5", ZOVVAL_ERR_INCORRECT_SIGALG}}) {
        ZOVASNx509Certificate made;
        ZOVASNUtility::makeCert(made, leaf.publicKey, issuer.privateKey, "CN=x", algorithm, ZOV_X509_V3, "",
                                issuer.certificate.get(), 0, nullptr, nullptr);
        EXPECT_EQ(engine.validate(derOf(made), {issuer.der()}), code);
    }
}

TEST_F(Paths, OnlyATrustPointIsTrusted) {
    EXPECT_EQ(engine.validate(root.der()), 0);
    EXPECT_EQ(engine.validate(leaf.der()), ZOVVAL_ERR_NO_CHAIN_BUILT);

    // The trust point's name, and even its key, make no other self-signed certificate valid.
    const Identity namesake = makeCa("CN=Root"), twin = makeIdentity("CN=Root", nullptr, caExtensions(), keysOf(root));
    EXPECT_EQ(engine.validate(namesake.der(), {namesake.der()}), ZOVVAL_ERR_ROOT_NOT_TRUSTED);
    EXPECT_EQ(engine.validate(twin.der()), ZOVVAL_ERR_ROOT_NOT_TRUSTED);
    EXPECT_EQ(engine.validate(makeLeaf(namesake).der(), {namesake.der()}), ZOVVAL_ERR_ROOT_NOT_TRUSTED);
    EXPECT_EQ(Engine({}, {root.der(), ca.der()}).validate(leaf.der()), ZOVVAL_ERR_ROOT_NOT_TRUSTED);

    // Among the trust points, an intermediate is still an intermediate.
    EXPECT_EQ(Engine({ca.der()}).validate(leaf.der()), ZOVVAL_ERR_NO_CHAIN_BUILT);
    EXPECT_EQ(Engine({ca.der(), root.der()}).validate(leaf.der()), 0);
}

TEST_F(Paths, ATrustPointIsHeldToWhatItSays) {
    const auto verdictUnder = [&](const std::string& extensions) {
        const Identity variant = makeIdentity("CN=Root", nullptr, extensions, keysOf(root));
        return Engine({variant.der()}).validate(leaf.der(), {ca.der()});
    };
    const auto basic = [](const char* hex) { return extensionDer(ZOVASNOID::VALUE_BasicConstraints, fromHex(hex)); };
    EXPECT_EQ(verdictUnder(""), ZOVVAL_ERR_NONCA_SIGNED);
    EXPECT_EQ(verdictUnder(extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0106"))), 0);
    const Identity bare = makeIdentity("CN=Root", nullptr, "", keysOf(root));
    EXPECT_EQ(Engine({bare.der()}).validate(bare.der()), 0);
    const std::string old = edited(bare, bare, [](ZOVASNTBSCertificate& tbs) { tbs.version.set_value(ZOV_X509_V1); });
    EXPECT_EQ(Engine({old}).validate(ca.der()), 0);
    EXPECT_EQ(verdictUnder(basic("3000")), ZOVVAL_ERR_BASIC_CONTRAINTS_NOT_CA);
    EXPECT_EQ(verdictUnder(basic("3006 0101ff 020100")), ZOVVAL_ERR_BASIC_CONSTRAINTS_PATHLENGTH_EXCEEEDED);
    EXPECT_EQ(verdictUnder(caExtensions() + extensionDer(ZOVASNOID::VALUE_NameConstraints,
                                                         tlv(0x30, tlv(0xA1, tlv(0x30, directoryName(leaf)))))),
              ZOVVAL_ERR_NAME_EXCLUDED);

    const std::string expired = endingAt(timeIn(-60), root, root);
    EXPECT_EQ(Engine({expired}).validate(ca.der()), ZOVVAL_ERR_CERT_EXPIRED);
    EXPECT_EQ(Engine({expired, root.der()}).validate(ca.der()), 0);
}

// An unassigned code point makes a name unequal even to itself by the comparison, yet the same DER is the same name:
// the root is self-issued, and each certificate chains to its issuer.
TEST_F(Paths, NamesOfTheSameDerMatchWhereTheComparisonCannot) {
    const std::string oddName = tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603550403") + tlv(0x0C, "Root\u0221"))));
    const auto underOddName = [&](const Identity& subject, bool renamed) {
        return edited(subject, root, [&](ZOVASNTBSCertificate& tbs) {
            readInto(tbs.issuer, oddName);
            if (renamed) readInto(tbs.subject, oddName);
        });
    };
    const std::string oddRoot = underOddName(root, true);
    EXPECT_EQ(Engine({oddRoot}).validate(oddRoot), 0);
    EXPECT_EQ(Engine({oddRoot}).validate(underOddName(ca, false)), 0);
}

// The seconds since 1970 outgrow 32 bits in 2106.
TEST_F(Paths, LastingCertificatesStayValidAfter2106) {
    const std::string lasting = "99991231235959Z";
    const std::string lastingCa = endingAt(lasting, ca, root), lastingLeaf = endingAt(lasting, leaf, ca);
    const std::string leafUntil2299 = endingAt("22991231235959Z", leaf, ca);
    const Engine far({endingAt(lasting, root, root)});
    for (const int year : {2107, 2300, 9998}) {
        SCOPED_TRACE(year);
        const FakeClock clock(midYear(year));
        EXPECT_EQ(far.validate(lastingLeaf, {lastingCa}), 0);
        EXPECT_EQ(far.validate(leafUntil2299, {lastingCa}), year < 2300 ? 0 : ZOVVAL_ERR_CERT_EXPIRED);
        EXPECT_EQ(engine.validate(ca.der()), ZOVVAL_ERR_CERT_EXPIRED);
    }
}

TEST(PublicRoots, AreValidAsTrustPointsUntilTheyExpire) {
    Ders roots;
    for (const std::string& file : caCertificateFiles()) roots.push_back(pemBodies(readFile(file)).at(0));
    const Engine engine(roots);
    for (const std::string& root : roots) {
        const int code = engine.validate(root);
        EXPECT_TRUE(code == 0 || code == ZOVVAL_ERR_CERT_EXPIRED) << engine.settings().eventLog.view();
    }
}

TEST_F(Paths, TheSearchBacktracksAndReportsTheNearestMiss) {
    const Identity stranger = makeCa("CN=Stranger");
    Ders offered = {makeCa("CN=CA", &root).der(), makeIdentity("CN=CA", &stranger, caExtensions(), keysOf(ca)).der(),
                    stranger.der(), endingAt(timeIn(-60), ca, root)};
    EXPECT_EQ(engine.validate(leaf.der(), offered), ZOVVAL_ERR_CERT_EXPIRED);

    // A key identifier is a hint, and a wrong one does not hide the issuer.
    offered.push_back(edited(ca, root, [](ZOVASNTBSCertificate& tbs) {
        const std::string keyId = extensionDer(ZOVASNOID::VALUE_SubjectKeyIdentifier, tlv(0x04, "other"));
        readInto(tbs.extensions.value, tlv(0x30, caExtensions() + keyId));
    }));
    const ZOVVALChainResult built =
        engine.validator().buildCertificateChain(*leaf.certificate, certificatesFrom(offered).get());
    ASSERT_EQ(built.result, 0);
    Ders chain;
    for (unsigned long i = 0; i < built.chain->size(); ++i) chain.push_back(derOf(*(*built.chain)[i]));
    EXPECT_EQ(chain, (Ders{leaf.der(), offered.back(), root.der()}));
    EXPECT_FALSE(engine.validator().buildCertificateChain(*leaf.certificate, nullptr).chain);
}

// Of two certificates of one CA key, the search tries first the one whose subject key identifier is the leaf's
// authority key identifier, whatever their lengths, and wherever the two identifiers differ.
TEST_F(Paths, TheIssuerThatTheKeyIdentifierNamesIsTriedFirst) {
    const auto chainFor = [&](const std::string& wanted, const std::string& other) {
        const auto issuerWith = [&](const std::string& keyId) {
            return edited(ca, root, [&](ZOVASNTBSCertificate& tbs) {
                const std::string ski = extensionDer(ZOVASNOID::VALUE_SubjectKeyIdentifier, tlv(0x04, keyId));
                readInto(tbs.extensions.value, tlv(0x30, caExtensions() + ski));
            });
        };
        const std::string named = edited(leaf, ca, [&](ZOVASNTBSCertificate& tbs) {
            const std::string aki = tlv(0x30, tlv(0x80, wanted));
            readInto(tbs.extensions.value, tlv(0x30, extensionDer(ZOVASNOID::VALUE_AuthorityKeyIdentifier, aki)));
        });
        const Ders offered = {issuerWith(other), issuerWith(wanted)};
        const ZOVVALChainResult built = engine.validator().buildCertificateChain(*decoded<ZOVASNx509Certificate>(named),
                                                                                 certificatesFrom(offered).get());
        EXPECT_EQ(built.result, 0);
        return built.chain && built.chain->size() == 3 ? derOf(*(*built.chain)[1]) == offered[1] : false;
    };
    for (const std::size_t length : {1, 20, 32, 33, 40}) {
        SCOPED_TRACE(length);
        const std::string id(length, '\x5a');
        std::string lastDiffers = id, firstDiffers = id;
        lastDiffers.back() = '\x5b';
        firstDiffers.front() = '\x5b';
        EXPECT_TRUE(chainFor(id, lastDiffers));
        EXPECT_TRUE(chainFor(id, firstDiffers));
        EXPECT_TRUE(chainFor(id, id + '\x5a'));
    }
}

// Candidates that wait for the same turn are tried in the order in which they were offered, however many wait.
TEST_F(Paths, CandidatesOfOneTurnAreTriedInTheOrderOffered) {
    Ders offered;
    for (int i = 0; i < 3; ++i) offered.push_back(endingAt(timeIn(-60 - i), ca, root));
    for (int i = 0; i < 6; ++i) offered.push_back(endingAt(timeIn(86'400 * (i + 1)), ca, root));
    const ZOVVALChainResult built =
        engine.validator().buildCertificateChain(*leaf.certificate, certificatesFrom(offered).get());
    ASSERT_EQ(built.result, 0);
    ASSERT_EQ(built.chain->size(), 3UL);
    EXPECT_EQ(derOf(*(*built.chain)[1]), offered[3]);
}

// There are some 10^11 paths without a loop in this mesh.
TEST_F(Paths, AMeshEndsQuicklyAndHidesNoPath) {
    std::vector<Identity> members;
    for (int i = 0; i < 15; ++i) members.push_back(makeCa("CN=Member " + std::to_string(i)));
    Ders mesh;
    const auto certify = [&](const Identity& subject, const std::string& name, const Identity& issuer) {
        mesh.push_back(makeIdentity(name, &issuer, caExtensions(), keysOf(subject)).der());
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        for (const Identity& issuer : members) {
            if (&issuer != &members[i]) certify(members[i], "CN=Member " + std::to_string(i), issuer);
        }
    }
    const Identity member = makeLeaf(members.front());
    EXPECT_EQ(engine.validate(member.der(), mesh), ZOVVAL_ERR_NO_CHAIN_BUILT);

    const Identity bridge = makeCa("CN=Bridge", &ca);
    certify(members.back(), "CN=Member 14", bridge);
    mesh.insert(mesh.end(), {bridge.der(), ca.der()});
    EXPECT_EQ(engine.validate(member.der(), mesh), 0);
    EXPECT_EQ(engine.validate(endingAt(timeIn(-60), member, members.front()), mesh), ZOVVAL_ERR_CERT_EXPIRED);
}

TEST_F(Paths, AFloodOfNamesakesAndAnEndlessChainAreCutShort) {
    const Identity impostor = makeCa("CN=Root");
    Ders flood;
    for (int i = 0; i < 400; ++i) flood.push_back(makeIdentity("CN=CA", &impostor, caExtensions(), keysOf(ca)).der());
    EXPECT_EQ(engine.validate(leaf.der(), flood), ZOVVAL_ERR_SIGNATURE_MISMATCH);
    EXPECT_NE(engine.settings().eventLog.view().find("too many"), ZOVString::npos);

    Ders chain;
    Identity last = makeCa("CN=0", &root);
    for (int length = 2; length < 20; ++length) {
        EXPECT_EQ(engine.validate(last.der(), chain), length <= 16 ? 0 : ZOVVAL_ERR_NO_CHAIN_BUILT) << length;
        chain.push_back(last.der());
        last = makeCa("CN=" + std::to_string(length), &last);
    }
}

TEST_F(Paths, ManyLongNamesAreNotAllCompared) {
    const auto naming = [&](const std::string& subject, const std::string& issuer) {
        const auto name = [](const std::string& end) {
            const std::string value = tlv(0x0C, std::string(4000, 'a') + end);
            return tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603 550403") + value)));
        };
        return edited(ca, root, [&](ZOVASNTBSCertificate& tbs) {
            readInto(tbs.subject, name(subject));
            readInto(tbs.issuer, name(issuer));
        });
    };
    Ders offered;
    for (int i = 0; i < 120; ++i) offered.push_back(naming("CA", std::to_string(i)));
    EXPECT_EQ(engine.validate(naming("leaf", "CA"), offered), ZOVVAL_ERR_NO_CHAIN_BUILT);
    EXPECT_NE(engine.settings().eventLog.view().find("too many names"), ZOVString::npos);
}

// As a tree, these policies would have 30^12 nodes.
TEST_F(Paths, PolicyMappingsDoNotMultiply) {
    const auto policy = [](char number) { return fromHex("0602 2a") + number; };
    const auto policies = [](const std::string& list) {
        return extensionDer(ZOVASNOID::VALUE_CertificatePolicies, tlv(0x30, list));
    };
    std::string all, mappings;
    for (char from = 0; from < 30; ++from) {
        all += tlv(0x30, policy(from));
        for (char to = 0; to < 30; ++to) mappings += tlv(0x30, policy(from) + policy(to));
    }
    const std::string extensions = caExtensions() + policies(all) +
                                   extensionDer(ZOVASNOID::VALUE_PolicyMappings, tlv(0x30, mappings)) +
                                   extensionDer(ZOVASNOID::VALUE_PolicyConstraints, fromHex("3003 800100"));
    Identity last = makeIdentity("CN=0", &root, extensions);
    Ders chain = {last.der()};
    for (int i = 1; i < 12; ++i) {
        last = makeIdentity("CN=" + std::to_string(i), &last, extensions);
        chain.push_back(last.der());
    }
    EXPECT_EQ(engine.validate(makeLeaf(last, "CN=x", policies(tlv(0x30, policy(7)))).der(), chain), 0);
    EXPECT_EQ(engine.validate(makeLeaf(last, "CN=x", policies(tlv(0x30, policy(77)))).der(), chain),
              ZOVVAL_ERR_CERT_POLICIES_NOT_ACCEPTABLE);
}

TEST_F(Paths, AChainIsValidatedWhole) {
    const auto verdict = [&](const Ders& chain) {
        return engine.validator().validateCertificateChain(*certificatesFrom(chain));
    };
    const std::string expired = endingAt(timeIn(-60), leaf, ca);
    EXPECT_EQ(verdict({leaf.der(), ca.der(), root.der()}), 0);
    EXPECT_EQ(verdict({leaf.der(), ca.der()}), 0);
    EXPECT_EQ(verdict({root.der(), ca.der(), leaf.der()}), 0);
    EXPECT_EQ(verdict({root.der(), ca.der(), expired}), ZOVVAL_ERR_CERT_EXPIRED);
    EXPECT_EQ(verdict({expired, ca.der(), root.der()}), ZOVVAL_ERR_CERT_EXPIRED);
    EXPECT_EQ(verdict({ca.der(), expired, root.der()}), ZOVVAL_ERR_NAMES_DONT_CHAIN);
    EXPECT_EQ(verdict({ca.der(), root.der(), root.der()}), ZOVVAL_ERR_INVALID_CHAIN);
    EXPECT_EQ(verdict({}), ZOVVAL_ERR_INVALID_CHAIN);
}

TEST_F(Paths, ADuplicateHasItsOwnSettingsAndKnowsItsDepth) {
    struct Duplicating : ZOVMemoryDataSource {
        Duplicating() : ZOVMemoryDataSource(nullptr, nullptr) {}
        ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name&) override {
            copy.reset(original->duplicate());
            return nullptr;
        }
        const ZOVValidator* original = nullptr;
        std::unique_ptr<ZOVValidator> copy;
    } source;
    source.original = &engine.validator();
    engine.settings().getCertDSList()->insert(&source);

    EXPECT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
    ASSERT_TRUE(source.copy);
    EXPECT_GT(source.copy->getRecursionDepth(), engine.validator().getRecursionDepth());
    source.copy->getValMethod()->revocationChecking = true;
    EXPECT_FALSE(engine.settings().revocationChecking);
    EXPECT_EQ(std::unique_ptr<ZOVValidator>(engine.validator().duplicate())->getRecursionDepth(),
              engine.validator().getRecursionDepth());
}

TEST_F(Paths, OnlyLocalSourcesAreOfferedForOcspSigners) {
    ZOVDataSource* const memory = *engine.settings().getCertDSList()->begin();
    ZOVCRLCacheManager perhapsADirectory(*memory, 0, 0);
    engine.settings().getCertDSList()->insert(&perhapsADirectory);
    ZOVPrioritySet<ZOVDataSource*> sources;
    engine.validator().getCertificateSources(sources);
    EXPECT_EQ(sources.size(), 1U);
    EXPECT_TRUE(sources.contains(memory));
}

// Name constraints

class NameConstraints : public Paths {
protected:
    static constexpr unsigned char kPermitted = 0xA0, kExcluded = 0xA1;

    int verdict(unsigned char list, const std::string& subtrees, const std::string& names) const {
        const std::string constraints = extensionDer(ZOVASNOID::VALUE_NameConstraints, tlv(0x30, tlv(list, subtrees)));
        const Identity limited = makeIdentity("CN=Limited", &root, caExtensions() + constraints);
        const std::string altNames = extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, tlv(0x30, names), true);
        const std::string nameless = edited(makeLeaf(limited, "CN=x", altNames), limited,
                                            [](ZOVASNTBSCertificate& tbs) { readInto(tbs.subject, tlv(0x30, "")); });
        return engine.validate(nameless, {limited.der()});
    }
};

TEST_F(NameConstraints, ANameInDoubtIsNeitherPermittedNorClearOfAnExclusion) {
    const auto mail = [](std::string_view text) { return tlv(0x81, text); };
    const auto dns = [](std::string_view text) { return tlv(0x82, text); };
    const auto uri = [](std::string_view text) { return tlv(0x86, text); };
    const auto ip = [](std::string_view hex) { return tlv(0x87, fromHex(hex)); };
    const auto name = [](const std::string& rdn) { return tlv(0xA4, tlv(0x30, tlv(0x31, rdn))); };
    const auto attribute = [](char type, const std::string& value) {
        return tlv(0x30, fromHex("0603 5504") + type + value);
    };
    const std::string cn = attribute(3, tlv(0x0C, "a")), o = attribute(10, tlv(0x0C, "b"));
    const auto named = [&](std::string_view utf8) { return name(attribute(3, tlv(0x0C, utf8))); };
    const std::string smiley = attribute(3, tlv(0x0C, fromHex("f09f9880")));

    enum Place { kInside, kOutside, kInDoubt, kUnconstrained };
    const std::tuple<std::string, std::string, Place> kCases[] = {
        {dns("example.com"), dns("WWW.Example.COM"), kInside},
        {dns("example.com"), dns("example.com."), kInside},
        {dns("example.com"), dns("badexample.com"), kOutside},
        {dns("example.com"), dns("*.example.com"), kInside},
        {dns("a.example.com"), dns("*.example.com"), kInDoubt},
        {dns("a.example.com"), dns("*.example.com.."), kInDoubt},
        {dns("a.b.example.com"), dns("*.example.com"), kOutside},
        {dns(".example.com"), dns("example.com"), kOutside},
        {dns(".example.com"), dns("*.example.com"), kInside},
        {dns(""), dns("example.com"), kInside},
        {dns("example.com"), dns(std::string("bank.test") + '\0' + ".example.com"), kInDoubt},
        {dns("example.com"), dns("ex*.com"), kInDoubt},
        {dns("example.com"), uri("http://bank.test/"), kUnconstrained},
        {mail("example.com"), mail("a@EXAMPLE.com"), kInside},
        {mail("example.com"), mail("a@b.example.com"), kOutside},
        {mail("example.com"), mail("a@bank.test@example.com"), kInDoubt},
        {mail("a@example.com"), mail("a@example.com"), kInside},
        {mail("a@example.com"), mail("b@example.com"), kOutside},
        {mail("a@example.com"), mail("A@example.com"), kInDoubt},
        {mail("a@example.com"), mail("\"a\"@example.com"), kInDoubt},
        {uri("example.com"), uri("https://user@example.com:8443/a?b"), kInside},
        {uri("example.com"), uri("https://example.com@bank.test/"), kOutside},
        {uri("example.com"), uri("https://bank.test/@example.com"), kOutside},
        {uri("example.com"), uri("https://bank.test\\@example.com"), kInDoubt},
        {uri("example.com"), uri("https://ex%61mple.com/"), kInDoubt},
        {uri("example.com"), uri("https://example.com:bank.test/"), kInDoubt},
        {uri("example.com"), uri("https://192.0.2.1/"), kInDoubt},
        {uri("example.com"), uri("//bank.test/?://example.com"), kInDoubt},
        {uri("example.com"), uri("https://bank.test\n@example.com"), kInDoubt},
        {uri("example.com"), uri("urn:example.com"), kInDoubt},
        {ip("c0000200 ffffff00"), ip("c00002fe"), kInside},
        {ip("c0000200 ffffff00"), ip("c0000301"), kOutside},
        {ip("00000000 00000000"), ip("20010db8 00000000 00000000 00000001"), kOutside},
        {ip("c0000200"), ip("c0000200"), kInDoubt},
        {name(cn + o), name(o + cn), kInside},
        {name(cn + o), name(cn), kOutside},
        {name(cn), name(cn + o), kOutside},
        {named("café"), named("CAFÉ"), kInside},
        {named("café"), named("cafe"), kOutside},
        {named("café"), named("東京"), kOutside},
        {named("café"), named("cafe\u0301"), kInDoubt},
        {named("cafe\u0301"), named("café"), kInDoubt},
        {named("a"), named("\uFF41"), kInDoubt},
        {named("я"), named("Я"), kInDoubt},
        {named("a"), named("\xC1\xA1"), kInDoubt},
        {named("a"), name(attribute(3, tlv(0x1A, "a"))), kInDoubt},
        {name(smiley), name(smiley), kInside},
        {name(smiley), name(attribute(3, tlv(0x1C, fromHex("0001f600")))), kInDoubt},
    };
    for (const auto& each : kCases) {
        SCOPED_TRACE(&each - kCases);
        const auto& [base, candidate, place] = each;
        EXPECT_EQ(verdict(kPermitted, tlv(0x30, base), candidate),
                  place == kInside || place == kUnconstrained ? 0 : ZOVVAL_ERR_NAME_NOT_PERMITTED);
        EXPECT_EQ(verdict(kExcluded, tlv(0x30, base), candidate),
                  place == kOutside || place == kUnconstrained ? 0 : ZOVVAL_ERR_NAME_EXCLUDED);
    }
}

TEST_F(NameConstraints, AFormThatCannotBeCheckedIsRefusedOnlyWhereItIsUsed) {
    const std::string x400 = fromHex("a302 3000"), host = tlv(0x82, "example.com");
    EXPECT_EQ(verdict(kExcluded, tlv(0x30, x400), host), 0);
    EXPECT_EQ(verdict(kExcluded, tlv(0x30, x400), host + x400), ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT);
    const auto otherName = [&](const char* type) {
        return verdict(kPermitted, tlv(0x30, tlv(0x81, "example.com")),
                       tlv(0xA0, fromHex(type) + tlv(0xA0, tlv(0x0C, "a@bank.test"))));
    };
    EXPECT_EQ(otherName("0602 2a03"), 0);
    EXPECT_EQ(otherName("0608 2b06010505070809"), ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT);
    EXPECT_EQ(otherName("068108 2b06010505070809"), ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT);
}

TEST_F(NameConstraints, TheWorkIsBounded) {
    std::string subtrees, names;
    for (int i = 0; i < 4000; ++i) {
        subtrees += tlv(0x30, tlv(0x82, std::to_string(i) + ".excluded.test"));
        names += tlv(0x82, std::to_string(i) + ".example.com");
    }
    EXPECT_EQ(verdict(kExcluded, subtrees, names), ZOVVAL_ERR_NO_CHAIN_BUILT);
    EXPECT_EQ(verdict(kExcluded, subtrees, tlv(0x82, "example.com")), 0);
}

// The last octet of the serial number, which nothing but the signature covers.
std::string withSerialChanged(const Identity& identity) {
    std::string der = identity.der();
    const std::string serial = derOf(identity.tbs().serialNumber);
    const size_t at = der.find(serial);
    if (at == std::string::npos) throw std::runtime_error("no serial number");
    der[at + serial.size() - 1] ^= 0x01;
    return der;
}

// The provider keeps the verdicts of the signatures that it checked; they must not vouch for other octets.
// Nor must the engine's recent decodings, which keep a certificate given again from its second validation on.
TEST_F(Paths, ACertificateChangedByOneOctetFailsAfterTheOriginalPassed) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
    EXPECT_NE(engine.validate(withSerialChanged(leaf), {ca.der()}), 0);
    EXPECT_NE(engine.validate(leaf.der(), {withSerialChanged(ca)}), 0);
    EXPECT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
}

// The element of a name's string value with its last character replaced.
std::string renamedElement(const ZOVASNAny& value, char last) {
    std::string content(zov::asText(value.bytes()));
    content.back() = last;
    return tlv(static_cast<unsigned char>(value.get_tag()), content);
}

// The caller's own certificate is validated as it stands, with the issuer that it names now, however that was changed
// since the last validation on the same validator: a validation keeps the DER of each name that it asks the sources
// for, and the engine keeps recent certificates, but neither outlives what it was taken from. Changed, the leaf names
// an issuer that no source holds; changed back, it names the CA again, though no longer as read. A hook that renames
// the issuer at the validation's first write of it does the same within the validation.
TEST_F(Paths, TheIssuerAskedForIsTheOneThatTheCertificateNamesNow) {
    Engine holding({root.der()}, {ca.der()});
    const auto valueOf = [](ZOVASNx509Certificate& certificate) -> ZOVASNAny& {
        return (*(*certificate.tbsCertificate.issuer[0])[0]).value;
    };
    const auto renameTo = [](char last) {
        return [last](ZOVASNAny& value) {
            std::string content(zov::asText(value.bytes()));
            content.back() = last;
            ASSERT_EQ(value.set_value(ZOVASNCBuffer(zov::asBytes(content))), 0);
        };
    };
    const auto overwriteWith = [](char last) {
        return [last](ZOVASNAny& value) {
            unsigned char* octets = nullptr;
            unsigned int length = 0;
            ASSERT_EQ(value.get_value(octets, length), 0);
            octets[length - 1] = static_cast<unsigned char>(last);
        };
    };
    const auto readAgainAs = [](char last) {
        return [last](ZOVASNAny& value) { ASSERT_EQ(readInto(value, renamedElement(value, last)), 0); };
    };
    const struct {
        const char* road;
        std::function<void(ZOVASNAny&)> change, changeBack;
    } roads[] = {{"setter", renameTo('B'), renameTo('A')},
                 {"writable pointer", overwriteWith('B'), overwriteWith('A')},
                 {"reading again", readAgainAs('B'), readAgainAs('A')}};
    ASSERT_EQ(derOf(ca.tbs().subject).back(), 'A') << "the fixture renames CN=CA to CN=CB";
    for (const auto& r : roads) {
        ZOVASNx509Certificate target;
        ASSERT_EQ(readInto(target, leaf.der()), 0);
        ASSERT_EQ(holding.validator().validateCertificate(target, nullptr), 0) << r.road;
        r.change(valueOf(target));
        ASSERT_EQ(derOf(target.tbsCertificate.issuer).back(), 'B') << r.road;
        EXPECT_EQ(holding.validator().validateCertificate(target, nullptr), ZOVVAL_ERR_NO_CHAIN_BUILT) << r.road;
        r.changeBack(valueOf(target));
        EXPECT_EQ(holding.validator().validateCertificate(target, nullptr), 0) << r.road;
    }

    ZOVASNx509Certificate hooked;
    ASSERT_EQ(readInto(hooked, leaf.der()), 0);
    valueOf(hooked).set_preencode([](ZOVASNAny* value) {
        return zov::asText(value->bytes()).back() == 'A' ? readInto(*value, renamedElement(*value, 'B')) : 0;
    });
    EXPECT_EQ(holding.validator().validateCertificate(hooked, nullptr), ZOVVAL_ERR_NO_CHAIN_BUILT);
    EXPECT_EQ(derOf(hooked.tbsCertificate.issuer).back(), 'B');

    // A trusted source of the caller's own that renames the issuer back when it is asked for it, between the search's
    // question to the trusted sources and its question to the others: the CA's memory source is asked for the name as
    // it is then, whichever road changed it before the validation, and the leaf, as it stands once more, is valid.
    // Asked for the name as it was, the source would hold nothing and no chain would be built.
    struct RenamingSource : ZOVMemoryDataSource {
        RenamingSource(ZOVASNx509Certificate& target, std::function<void(ZOVASNAny&)> rename)
            : ZOVMemoryDataSource(new ZOVASNCertificateContainer, nullptr), target(target), rename(std::move(rename)) {}
        ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override {
            if (derOf(subject) == derOf(target.tbsCertificate.issuer)) {
                rename((*(*target.tbsCertificate.issuer[0])[0]).value);
            }
            return new ZOVASNCertificateContainer;
        }
        ZOVASNx509Certificate& target;
        std::function<void(ZOVASNAny&)> rename;
    };
    for (const auto& r : roads) {
        // A validator that has not seen the renamed leaf, which it would otherwise know by its bytes from now on.
        holding.renewValidator();
        ZOVPrioritySet<ZOVDataSource*>& trusted = *holding.settings().getTrustPointList();
        const ZOVPrioritySet<ZOVDataSource*> roots = trusted;
        ZOVASNx509Certificate target;
        ASSERT_EQ(readInto(target, leaf.der()), 0);
        r.change(valueOf(target));
        RenamingSource renaming(target, r.changeBack);
        trusted.insert(&renaming);
        EXPECT_EQ(holding.validator().validateCertificate(target, nullptr), 0) << r.road;
        trusted = roots;
    }
}

// A certificate given again is kept from its second validation on, but only if its signed part came as DER: a decoding
// of its DER encoding would lack the signed part as it was signed. Here the CA's serial number has its length in two
// more octets than it needs, which BER allows (X.690, 8.1.3.5).
// `subject` as `issuer` signs it with the length of its serial number in a longer form than DER's.
std::string withLongSerialLength(const Identity& subject, const Identity& issuer) {
    const std::string tbs = derOf(subject.tbs()), serial = derOf(subject.tbs().serialNumber);
    EXPECT_LT(serial.size(), 2U + 128U);
    std::string fields = tbs.substr((tbs[1] & 0x80) != 0 ? 2 + (tbs[1] & 0x7F) : 2);
    fields.replace(fields.find(serial), serial.size(),
                   std::string{'\x02', '\x82', '\0', static_cast<char>(serial.size() - 2)} + serial.substr(2));
    const std::string bytes = signedBy(issuer, tlv(0x30, fields), subject.certificate->signatureAlgorithm);
    EXPECT_NE(derOf(*decoded<ZOVASNx509Certificate>(bytes)), bytes);
    return bytes;
}

TEST_F(Paths, AGivenIssuerWhoseSignedPartIsNotDerStaysValidAsItComesAgain) {
    const std::string caBytes = withLongSerialLength(ca, root);
    for (int round = 0; round < 3; ++round) EXPECT_EQ(engine.validate(leaf.der(), {caBytes}), 0) << round;
}

// A chain that the engine builds passes its own validation: its copies keep the bytes that were signed, whether the
// issuer was given or held by a source.
TEST_F(Paths, ABuiltChainKeepsTheBytesAsSigned) {
    const std::string caBytes = withLongSerialLength(ca, root);
    const Engine holding({root.der()}, {caBytes});
    for (const auto& [validating, offered] : {std::pair{&engine, Ders{caBytes}}, std::pair{&holding, Ders{}}}) {
        const ZOVVALChainResult built =
            validating->validator().buildCertificateChain(*leaf.certificate, certificatesFrom(offered).get());
        ASSERT_EQ(built.result, 0);
        ASSERT_EQ(built.chain->size(), 3U);
        EXPECT_TRUE(bytesOf(zov::exactEncoding(*(*built.chain)[1])) == caBytes);
        EXPECT_EQ(validating->validator().validateCertificateChain(*built.chain), 0)
            << validating->settings().eventLog.view();
    }
}

// An issuer's copy in other bytes of the same DER does not stand in for the bytes that were signed: the path through
// those is found whichever of the two a source holds and the caller gives.
TEST_F(Paths, AnIssuerReencodedBesideTheSignedBytesHidesNoPath) {
    const std::string signedBytes = withLongSerialLength(ca, root);
    const std::string der = derOf(*decoded<ZOVASNx509Certificate>(signedBytes));
    for (const auto& [held, given] : {std::pair{signedBytes, der}, std::pair{der, signedBytes}}) {
        const Engine holding({root.der()}, {held});
        EXPECT_EQ(holding.validate(leaf.der(), {given}), 0) << holding.settings().eventLog.view();
    }
}

// A root in the bytes that it was signed in and its DER copy are one trust point, whichever of the two a trust
// source keeps and the caller gives.
TEST_F(Paths, ARootInOtherBytesOfTheSameDerIsStillTheTrustPoint) {
    const std::string signedBytes = withLongSerialLength(root, root);
    const std::string der = derOf(*decoded<ZOVASNx509Certificate>(signedBytes));
    for (const auto& [kept, given] : {std::pair{signedBytes, der}, std::pair{der, signedBytes}}) {
        const Engine trusting({kept});
        EXPECT_EQ(trusting.validate(given), 0) << trusting.settings().eventLog.view();
        EXPECT_EQ(trusting.validate(given, {kept}), 0) << trusting.settings().eventLog.view();
    }
}

// The caches of keys and verdicts, and the recent certificates from sources and given ones, lie below every operation
// that writes a record: with the intermediate offered, and with it held in a source beside the root.
TEST_F(Paths, AValidationTracesTheSameWithItsSignaturesKnown) {
    RenewedProvider provider;
    Engine offering{{root.der()}, {}, {}, &provider}, holding{{root.der()}, {ca.der()}, {}, &provider};
    const std::pair<Engine*, Ders> kCases[] = {{&offering, {ca.der()}}, {&holding, {}}};
    for (const auto& kase : kCases) {
        // Named, not bound: the lambda below takes them, which clang 14 allows of variables alone.
        Engine* const validating = kase.first;
        const Ders& offered = kase.second;
        SCOPED_TRACE(offered.size());
        // What a first use builds once, such as the provider itself, is built before the trace begins.
        ASSERT_EQ(validating->validate(leaf.der(), offered), 0);
        const auto traced = [&] {
            const TraceCapture capture;
            EXPECT_EQ(validating->validate(leaf.der(), offered), 0);
            std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, std::string, std::string>> seen;
            for (const TraceRecord& record : capture.records) {
                seen.emplace_back(record.component, record.event, record.depth, record.line, record.source,
                                  record.text);
            }
            return seen;
        };
        // Cold, over a new provider and a new validator, then with the keys and the certificates from sources known,
        // which keeps the verdicts and the given certificates, then with all of them known.
        provider.renew();
        validating->renewValidator();
        const auto cold = traced();
        EXPECT_GT(cold.size(), 10U);
        EXPECT_EQ(traced(), cold);
        EXPECT_EQ(traced(), cold);
    }
}

/// `subject` as `issuer` signs it, with the DER of another subject's name and of another issuer's name where they are
/// not empty.
std::string withNames(const Identity& subject, const Identity& issuer, const std::string& subjectName,
                      const std::string& issuerName) {
    return edited(subject, issuer, [&](ZOVASNTBSCertificate& tbs) {
        if (!subjectName.empty()) readInto(tbs.subject, subjectName);
        if (!issuerName.empty()) readInto(tbs.issuer, issuerName);
    });
}

// The name "1.2.3.4=<value>", whose value is an OCTET STRING: no directory string, so a name's hash reads its DER.
std::string nameOfOctets(std::string_view value) {
    return tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603 2a0304") + tlv(0x04, value))));
}

// A caller's hook that renames a subject for its first write and restores it at its second. A memory source writes a
// subject to file it, then again to hash it, and keeps the certificate's bytes as signed: it files the certificate
// under one name and hands over another, which misfiling() makes sure of.
struct Renaming {
    static inline std::string filedAs, own;
    static inline int calls = 0;
    static int hook(ZOVASNAny* value) {
        if (const int call = ++calls; call <= 2) readInto(*value, tlv(0x04, call == 1 ? filedAs : own));
        return 0;
    }
};

/// A memory source that files the certificate `der`, whose subject is nameOfOctets(own), under nameOfOctets(filedAs).
std::unique_ptr<ZOVMemoryDataSource> misfiling(const std::string& der, const std::string& own,
                                               const std::string& filedAs) {
    auto held = certificatesFrom({der});
    (*(*held)[0]->tbsCertificate.subject[0])[0]->value.set_preencode(Renaming::hook);
    Renaming::filedAs = filedAs;
    Renaming::own = own;
    Renaming::calls = 0;
    auto source = std::make_unique<ZOVMemoryDataSource>(held.release(), nullptr);
    const std::unique_ptr<ZOVASNCertificateContainer> answer(
        source->getCACertificates(*nameFromDer(nameOfOctets(filedAs))));
    EXPECT_TRUE(answer && answer->size() == 1 && derOf(*(*answer)[0]) == der) << "the fixture files nothing amiss";
    return source;
}

// RFC 5280, 6.1.3 (a)(4) holds on the certificates as they are validated, whatever a source says of where it filed
// them: an issuer, and a trust point, filed under the name that the next certificate asks for but certifying another.
TEST_F(Paths, NamesMustChainWhereverASourceFiledACertificate) {
    const std::string caName = "ca", elsewhere = "elsewhere", asked = "asked";
    // The CA's key signs a leaf in another name than the CA's.
    const std::string misnamedCa = withNames(ca, root, nameOfOctets(caName), "");
    const std::string leafOfAsked = withNames(leaf, ca, "", nameOfOctets(asked));
    // The root's key certifies itself in another name than the one in which it signs the CA.
    const std::string misnamedRoot = withNames(root, root, nameOfOctets(elsewhere), nameOfOctets(elsewhere));
    const std::string caUnderAsked = withNames(ca, root, "", nameOfOctets(asked));

    const auto verdict = [](ZOVDataSource& roots, ZOVDataSource& pool, const std::string& target, const Ders& offered) {
        const ZOVPrioritySet<ZOVDataSource*> trusted{&roots}, certificates{&pool};
        ZOVVALMethod::PKIX settings(&trusted, &certificates, &certificates, nullptr);
        settings.revocationChecking = false;
        const std::unique_ptr<ZOVValidator> validator(ZOVValidator::create(settings));
        return validator->validateCertificate(*decoded<ZOVASNx509Certificate>(target), certificatesFrom(offered).get());
    };
    EXPECT_EQ(verdict(*memorySource({root.der()}), *misfiling(misnamedCa, caName, asked), leafOfAsked, {}),
              ZOVVAL_ERR_NAMES_DONT_CHAIN);
    EXPECT_EQ(verdict(*misfiling(misnamedRoot, elsewhere, asked), *memorySource({}), leaf.der(), {caUnderAsked}),
              ZOVVAL_ERR_NAMES_DONT_CHAIN);
}

// One key under two names that differ only in how their attributes fall into RDNs, which the engine's quick hash of a
// holder does not see: a CA that certifies its own key under its other name is a step on the path, not a loop.
TEST_F(Paths, OneKeyUnderANameOfOtherRdnsIsNoLoop) {
    const auto commonName = [](std::string_view value) { return tlv(0x30, fromHex("0603 550403") + tlv(0x0C, value)); };
    const std::string oneRdn = tlv(0x30, tlv(0x31, commonName("x") + commonName("y")));
    const std::string twoRdns = tlv(0x30, tlv(0x31, commonName("x")) + tlv(0x31, commonName("y")));
    const std::string first = withNames(ca, root, oneRdn, ""), second = withNames(ca, ca, twoRdns, oneRdn);
    const std::string target = withNames(leaf, ca, "", twoRdns);
    EXPECT_EQ(engine.validate(target, {first, second}), 0) << engine.settings().eventLog.view();
    EXPECT_EQ(engine.validator().validateCertificateChain(*certificatesFrom({target, second, first, root.der()})), 0);
}

// Other bits with the same zov::hashBytes. Each step of it multiplies two words, each XORed with a constant, and folds
// the product; a product does not change when its factors trade places. So a block of 16 octets that gives, after the
// running value is XORed into its first word, the factors of the original in the other order leaves the hash as it
// was. The block at octets 16 to 31 changes, which keeps the leading octets of a key as they were.
std::string withTheSameHash(std::string bits) {
    constexpr std::uint64_t kFirst = 0x9E3779B97F4A7C15, kSecond = 0xD6E8FEB86659FD93;  // Those of zov::mix.
    const auto word = [&](std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, bits.data() + at, sizeof value);
        return value;
    };
    const auto put = [&](std::size_t at, std::uint64_t value) { std::memcpy(bits.data() + at, &value, sizeof value); };
    const std::uint64_t running = zov::mix(bits.size() ^ word(0), word(8));  // After the first block.
    const std::uint64_t first = running ^ word(16) ^ kFirst, second = word(24) ^ kSecond;
    put(16, second ^ kFirst ^ running);
    put(24, first ^ kSecond);
    return bits;
}

// The trust points and the issuers weighed against them are those of the name asked for, which all of them match, so
// only its key tells a self-issued issuer from a trust point. One whose key differs but hashes alike is no copy: the
// path through it, to another trust point of that name, is found.
TEST_F(Paths, AKeyOfTheSameHashIsNoCopyOfATrustPoint) {
    const std::string key(zov::asText(ca.tbs().subjectPublicKeyInfo.subjectPublicKey.bytes()));
    const std::string twin = withTheSameHash(key);
    // The fixture's premise: were the hashes apart, or the bits the same, the test would show nothing.
    ASSERT_NE(twin, key);
    ASSERT_EQ(zov::hashBytes(zov::asBytes(twin)), zov::hashBytes(zov::asBytes(key)));
    // The caller's own choice is taken on trust: its key is no key, and signs neither the leaf nor itself.
    const Identity caRoot = makeIdentity("CN=CA", nullptr, caExtensions(), keysOf(ca));
    const std::string lookalike = edited(caRoot, caRoot, [&](ZOVASNTBSCertificate& tbs) {
        std::string info = derOf(tbs.subjectPublicKeyInfo);
        info.replace(info.find(key), key.size(), twin);
        readInto(tbs.subjectPublicKeyInfo, info);
    });
    const Identity namesake = makeCa("CN=CA"), crossed = makeIdentity("CN=CA", &namesake, caExtensions(), keysOf(ca));
    const Engine trusting({lookalike, namesake.der()});
    EXPECT_EQ(trusting.validate(leaf.der(), {crossed.der()}), 0) << trusting.settings().eventLog.view();
}

}  // namespace
