// NIST's Public Key Interoperability Test Suite, with the whole pool of CA certificates and CRLs on offer.
#include "support/keydb.h"
#include "support/ldap_server.h"
#include "support/test_provider.h"
#include "support/validation.h"

#include <zov/keydb/zovdbdatasource.h>
#include <zov/pem/zovp7datastore.h>
#include <zov/pkcs12/zovp12datasource.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovdirdatasrc.h>
#include <zov/validation/zovvalmanager.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace zovtest;

/// The 203 end entities whose names begin with their verdict.
std::vector<std::string> namedCases() {
    // The length `size - slash - 5` drops the slash itself and the four characters of ".crt". For
    // "a/ValidXEE.crt" the slash is at 1 and the size is 14, so 8 characters from position 2
    // remain: "ValidXEE". The "EE" stays, because the tests pass such names to pkitsCertificate()
    // as they are.
    std::vector<std::string> names;
    for (const std::string& path : listFiles(pkitsPath("certs"), "EE.crt")) {
        const std::string name = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
        // Names without a verdict in front are left out here. PolicyCasesUnderTheDefaultInputs
        // spells out a number of them with their expected codes.
        if (name.starts_with("Valid") || name.starts_with("Invalid")) names.push_back(name);
    }
    return names;
}

/// A manager with one validator, which checks revocation.
class Judge {
public:
    // The three sets are locals and end with the constructor, but what they hold are plain
    // pointers. The caller's sources must therefore outlive the Judge.
    Judge(ZOVDataSource& roots, ZOVDataSource& certificates, ZOVDataSource& crls) {
        const ZOVPrioritySet<ZOVDataSource*> first{&roots}, second{&certificates}, third{&crls};
        validators_.insert(ZOVValidator::create(ZOVVALMethod::PKIX(&first, &second, &third, nullptr)));
    }

    // Returns 0 for an accepted certificate and an error code otherwise. The settings are cleared
    // first, so that log() afterwards tells of this certificate and not of earlier ones in the
    // same loop.
    int verdict(const std::string& name, const ZOVASNCertificateContainer* offered = nullptr) {
        settings().clear();
        return manager_.validateCertificate(*decoded<ZOVASNx509Certificate>(pkitsCertificate(name)), offered);
    }

    // Makes two checks. The code must be 0 exactly when the name begins with "Valid", and the log
    // must be empty exactly when the code is 0. A refusal that leaves no log entry therefore fails
    // too.
    void expectVerdictOfName(const std::string& name, const ZOVASNCertificateContainer* offered = nullptr) {
        const int code = verdict(name, offered);
        EXPECT_EQ(code == 0, name.starts_with("Valid")) << name << ": " << code << "\n" << log();
        EXPECT_EQ(code == 0, log().empty()) << name;
    }

    // This is a view and not a copy, so read it before the next verdict(), which clears the log.
    std::string_view log() { return settings().eventLog.view(); }

private:
    // Reaches into the settings that the validator itself works with, which is why clearing them
    // here affects the next validation. Dereferencing begin() relies on the constructor having
    // inserted the one validator.
    ZOVVALMethod::OBJECT& settings() { return *(*validators_.begin())->getValMethod(); }

    // Must stay declared before manager_, which takes its address. The manager is built while this
    // set is still empty and has to see the validator that the constructor body inserts
    // afterwards. Members go in reverse order, so the manager ends before the set it points to.
    ZOVPtrContainer<ZOVPrioritySet<ZOVValidator*>> validators_;
    ZOVVALManager manager_{&validators_, ZOVVALManager::NOT_OWNER};
};

class Pkits : public testing::Test {
protected:
    // The root stands apart from the pool, so that in tests with these two sources a CA
    // certificate from the pool can help to build a chain without being a trust point.
    const std::unique_ptr<ZOVDataSource> root = memorySource({pkitsRoot()});
    const std::unique_ptr<ZOVDataSource> pool = memorySource(pkitsAuthorities(), pkitsCrls());
};

TEST_F(Pkits, EveryCaseGetsTheVerdictOfItsName) {
    Judge judge(*root, *pool, *pool);
    const std::vector<std::string> names = namedCases();
    // Stops the test if the listing comes back empty or short. The loop below would otherwise pass
    // without having judged the missing cases.
    ASSERT_EQ(names.size(), 203U);
    for (const std::string& name : names) judge.expectVerdictOfName(name);
}

TEST_F(Pkits, TheOrderOfThePoolAndWhoOffersItDoNotMatter) {
    const Ders authorities = pkitsAuthorities(), crls = pkitsCrls();
    // The CA certificates go in with each call, in reverse order, instead of coming from a source.
    const auto offered = certificatesFrom({authorities.rbegin(), authorities.rend()});
    // Holds CRLs and no certificates, so a chain can be completed only from what is offered with
    // the call.
    const auto reversed = memorySource({}, {crls.rbegin(), crls.rend()});
    ZOVCRLCacheManager cache(*reversed, 0, 0);
    // `reversed` fills the place of the certificate source but has none to give. The CRLs reach
    // the validator through the cache, which reads from the same source.
    Judge judge(*root, *reversed, cache);
    for (const std::string& name : namedCases()) judge.expectVerdictOfName(name, offered.get());
}

// A case that is refused for the wrong reason tests nothing.
TEST_F(Pkits, EachRefusalHasTheFittingCode) {
    // Maps a code to fragments of case names. Fragments may overlap: a name with
    // "DNnameConstraintsTest7" matches that text with 22 characters and also "nameConstraints"
    // with 15, so the name counts as excluded and not as merely not permitted. When adding a
    // fragment, check that no longer one already catches the same name.
    const std::map<int, std::vector<std::string_view>> kCases = {
        {ZOVVAL_ERR_SIGNATURE_MISMATCH, {"CASignature", "EESignature", "DSASignature"}},
        {ZOVVAL_ERR_CERT_NOT_YET_VALID, {"notBeforeDate"}},
        {ZOVVAL_ERR_CERT_EXPIRED, {"notAfterDate"}},
        {ZOVVAL_ERR_NO_CHAIN_BUILT, {"NameChaining"}},
        {ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, {"UnknownCriticalCertificateExtension"}},
        {ZOVVAL_ERR_NONCA_SIGNED, {"MissingbasicConstraints", "CRLSigningKeyTest8"}},
        {ZOVVAL_ERR_BASIC_CONTRAINTS_NOT_CA, {"cAFalse"}},
        {ZOVVAL_ERR_BASIC_CONSTRAINTS_PATHLENGTH_EXCEEEDED, {"pathLenConstraint"}},
        {ZOVVAL_ERR_NO_SIGN_AUTH, {"keyCertSignFalse"}},
        {ZOVVAL_ERR_NAME_EXCLUDED,
         {"DNnameConstraintsTest7", "DNnameConstraintsTest8", "DNnameConstraintsTest9", "ConstraintsTest10",
          "ConstraintsTest15", "ConstraintsTest16", "ConstraintsTest17", "ConstraintsTest26", "ConstraintsTest33",
          "ConstraintsTest37"}},
        {ZOVVAL_ERR_NAME_NOT_PERMITTED, {"nameConstraints"}},
        {ZOVVAL_ERR_BAD_CERT_POLICIES, {"MappingFromany", "MappingToany"}},
        {ZOVVAL_ERR_CERT_POLICIES_NOT_ACCEPTABLE, {"Policy"}},
        {ZOVVAL_ERR_REVOKED_CERT,
         {"Revoked",
          "SerialNumber",
          "OldWithNew",
          "NewWithOld",
          "CRLSigningKeyTest7",
          "CRLKeysTest20",
          "distributionPointTest2",
          "distributionPointTest6",
          "ReasonsTest15",
          "ReasonsTest16",
          "ReasonsTest20",
          "ReasonsTest21",
          "indirectCRLTest23",
          "cRLIssuerTest31",
          "cRLIssuerTest32",
          "cRLIssuerTest34",
          "deltaCRLTest3",
          "deltaCRLTest4",
          "deltaCRLTest6",
          "deltaCRLTest9"}},
    };
    Judge judge(*root, *pool, *pool);
    for (const std::string& name : namedCases()) {
        // Accepted cases have no refusal code to compare. EveryCaseGetsTheVerdictOfItsName judges
        // them over the same sources.
        if (name.starts_with("Valid")) continue;
        // The longest text that the name contains decides.
        std::pair<std::size_t, int> expected{0, ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED};
        // Pairs compare by length first, so std::max keeps the longest match; at equal length the
        // greater code would win. A name that matches nothing keeps the starting pair of length 0,
        // and so is expected to fail for want of a revocation status.
        for (const auto& [code, texts] : kCases) {
            for (const std::string_view text : texts) {
                if (name.find(text) != std::string::npos) expected = std::max(expected, {text.size(), code});
            }
        }
        EXPECT_EQ(judge.verdict(name), expected.second) << name << "\n" << judge.log();
    }
}

// These names carry no verdict because it depends on the policy inputs. PKITS gives it for the default ones too.
TEST_F(Pkits, PolicyCasesUnderTheDefaultInputs) {
    Judge judge(*root, *pool, *pool);
    for (const char* name : {"AllCertificatesNoPoliciesTest2", "DifferentPoliciesTest3", "OverlappingPoliciesTest6",
                             "AllCertificatesSamePoliciesTest10", "AllCertificatesanyPolicyTest11",
                             "AllCertificatesSamePoliciesTest13", "AnyPolicyTest14", "UserNoticeQualifierTest15",
                             "UserNoticeQualifierTest19", "CPSPointerQualifierTest20", "inhibitAnyPolicyTest3"}) {
        // The listed names lack the "EE" that certificate names end in. verdict() is called
        // directly, because expectVerdictOfName() would demand a refusal for a name that does not
        // begin with "Valid".
        EXPECT_EQ(judge.verdict(name + std::string("EE")), 0) << name;
    }
    for (const char* test : {"4", "5", "7", "8", "9", "12"}) {
        EXPECT_EQ(judge.verdict("DifferentPoliciesTest" + std::string(test) + "EE"),
                  ZOVVAL_ERR_CERT_POLICIES_NOT_ACCEPTABLE)
            << test;
    }
}

TEST_F(Pkits, OverADirectory) {
    PkitsDirectory directory;
    // One object serves as the source of both the CA certificates and the CRLs, so what the chain
    // needs below the root comes from the directory.
    ZOVDIRDataSource source(directory.connect());
    Judge judge(*root, source, source);
    for (const std::string& name : namedCases()) {
        // A directory gives delta CRLs only for a URL that asks for them, and these certificates have none.
        if (name.starts_with("ValiddeltaCRL")) {
            EXPECT_NE(judge.verdict(name), 0) << name;
        } else {
            judge.expectVerdictOfName(name);
        }
    }
    // The part after the question mark names the attribute to read, as in any LDAP URL, and %20
    // stands for a space. This shows that the delta CRL is there and can be had when it is asked
    // for.
    const std::string deltas = directory.url("CN=deltaCRL%20CA1,O=Test%20Certificates%202011,C=US?deltaRevocationList");
    EXPECT_EQ(std::unique_ptr<ZOVASNCRLContainer>(source.getViaURI(deltas))->size(), 1U);

    // With the server gone, a case that ought to be accepted must report the directory failure
    // itself, not a code that blames the certificate or its chain.
    directory.stop();
    EXPECT_EQ(judge.verdict("ValidCertificatePathTest1EE"), ZOVVAL_ERR_DIR_ERROR);
}

// Stores. Each is the source of both the trust points and the other certificates.

class PkitsInStores : public Pkits {
protected:
    // Must agree with the `-passout` argument in the Pkcs12 test, where openssl encrypts the file
    // that this password opens.
    static ZOVPasswordEncryptor password() { return passwordOf("secret"); }

    // Writes certificates and no CRLs, so expectVerdictsFrom() has to take the CRLs from `pool`.
    static std::string poolAsPem() {
        std::string text;
        for (const std::string& der : pkitsAuthorities()) text += pemOf("CERTIFICATE", der);
        return text;
    }

    static void expectVerdicts(Judge& judge) {
        for (const std::string& name : namedCases()) {
            // A store finds a name by its encoding alone.
            if (name.starts_with("ValidNameChaining") || name.starts_with("ValidRollover") ||
                name.starts_with("ValidUTF8StringCase")) {
                // Just the cases to be accepted are passed over. Their "Invalid" counterparts
                // still run, since they must be refused in any event.
                continue;
            }
            judge.expectVerdictOfName(name);
        }
    }

    // The callers pass a temporary store. It lives until the call returns, which is long enough
    // for the source and the judge built on it here.
    void expectVerdictsFrom(const ZOVDataStore& store) const {
        ZOVP12DataSource source(store);
        Judge judge(source, source, *pool);
        expectVerdicts(judge);
    }

    // GoogleTest builds a new fixture for each test, so the tests can all write "pool.pem" without
    // meeting each other's files.
    const TempDir dir;
};

TEST_F(PkitsInStores, Pem) {
    expectVerdictsFrom(ZOVPemDataStore(password(), dir.write("pool.pem", poolAsPem()).c_str(), nullptr, true));
}

TEST_F(PkitsInStores, Pkcs7) {
    dir.write("pool.pem", poolAsPem());
    // The command would expect a CRL as input without `-nocrl`.
    dir.run("openssl crl2pkcs7 -nocrl -certfile pool.pem -out pool.p7b");
    expectVerdictsFrom(ZOVP7DataStore((dir / "pool.p7b").c_str(), nullptr, true));
}

TEST_F(PkitsInStores, Pkcs12) {
    // The `seq` call in the command below yields `-caname 1` to `-caname 200`. The pool must not
    // grow beyond 200 certificates, or the rest would go unnamed.
    dir.write("pool.pem", poolAsPem());
    // Without names of their own, the store would show only the first certificate of each subject.
    dir.run(
        "openssl pkcs12 -export -nokeys -certpbe PBE-SHA1-3DES -in pool.pem -passout pass:secret -out pool.p12 "
        "$(seq -f '-caname %g' 200)");
    expectVerdictsFrom(ZOVP12DataStoreImpl(password(), (dir / "pool.p12").c_str(), true));
}

TEST_F(PkitsInStores, KeyDatabase) {
    ZOVString image;
    ZOVDBDataStore store = imageStore(image, kCreateDatabase);
    int count = 0;
    for (const std::string& der : pkitsAuthorities()) {
        ZOVCertItem item(bufferOf(der), labelDer(std::to_string(++count)));
        item.setTrusted(true);
        store.insertItem(item);
    }
    const Ders crls = pkitsCrls();  // One is there twice.
    // The set drops the repeated CRL before it reaches the database. Labels go on counting from
    // the last certificate, so no two records share one.
    for (const std::string& der : std::set(crls.begin(), crls.end())) {
        store.insertItem(ZOVCrlItem(bufferOf(der), labelDer(std::to_string(++count))));
    }
    // Both objects work on the store's own database manager, so the store must outlive them. Here
    // the CRLs come from the database as well, not from `pool`.
    ZOVDBTrustPoints roots(*store.getdbManager());
    ZOVDBDataSource source(*store.getdbManager());
    Judge judge(roots, source, source);
    expectVerdicts(judge);
}

// ZOVP12DataSource holds back an untrusted certificate only if it is self-signed.
TEST(StoreAsTrustPoints, WhatIsNotMarkedTrustedIsNoTrustPoint) {
    const Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root);
    // Has the same name as subject and issuer but is signed with the key of `root`, not with its
    // own. It looks self-signed by name, while its signature does not verify under its own key.
    const Identity selfIssued = makeCa("CN=Root", &root);
    ZOVString image;
    ZOVDBDataStore store = imageStore(image, kCreateDatabase);
    int count = 0;
    for (const Identity* identity : {&root, &ca, &selfIssued}) {
        ZOVCertItem item = certItem(*identity, std::to_string(++count));
        item.setTrusted(false);
        store.insertItem(item);
    }
    ZOVP12DataSource source(store);
    const Engine engine({});
    engine.settings().getTrustPointList()->insert(&source);
    // The source may hand out `ca` and `selfIssued`, as neither is truly self-signed. A chain that
    // ends at one of them must still be refused.
    for (const Identity* issuer : {&root, &ca, &selfIssued}) EXPECT_NE(engine.validate(makeLeaf(*issuer).der()), 0);

    // This factory stands for one with an algorithm that the default lacks: to it, `selfIssued` is self-signed.
    struct Credulous : ZOVKRYVerificationAlgorithm {
        bool verifyData(const ZOVASNCBuffer&, const ZOVASNCBuffer&) override { return true; }
        void verifyDataInit() override {}
        void verifyDataUpdate(const ZOVASNCBuffer&) override {}
        bool verifyDataFinal(const ZOVASNCBuffer&) override { return true; }
    };
    // The lambda ignores the algorithm asked for and answers with Credulous, so any signature
    // check made through this provider succeeds.
    const TestProvider provider("Credulous", [](std::string_view) { return new Credulous; });
    const ZOVPrioritySet<ZOVDataSource*> roots{&source};
    const std::unique_ptr<ZOVValidator> validator(
        ZOVValidator::create(ZOVVALMethod::PKIX(&roots, nullptr, nullptr, &provider)));
    // Even when its signature seems to verify under its own key, the certificate must not vouch
    // for itself, because the store does not mark it as trusted.
    EXPECT_NE(validator->validateCertificate(*selfIssued.certificate, nullptr), 0);
}

}  // namespace
