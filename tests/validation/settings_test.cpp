// The validation settings, the manager's walk over its validators, and obtaining a validator.

#include "http/client.h"
#include "support/expect.h"
#include "support/fakeclock.h"
#include "support/own_process.h"
#include "support/scripted_validator.h"

#include <zov/revocation/zovhttpcrlclient.h>
#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/validation/zovvalmanager.h>

namespace zovtest {
namespace {

using Validators = ZOVPtrContainer<ZOVPrioritySet<ZOVValidator*>>;

TEST(ValidationSettings, ADuplicateSharesTheSourcesAndOwnsTheRest) {
    const auto first = sourceHolding({}), second = sourceHolding({});
    // `second` is listed twice on purpose. The set keeps the first occurrence and the order of
    // insertion, hence the pair second, first at the end of the test.
    const ZOVPrioritySet<ZOVDataSource*> sources{second.get(), first.get(), second.get()};
    ZOVVALMethod::PKIX settings(&sources, nullptr, nullptr, nullptr);
    EXPECT_ZOV_THROW(settings.getOCSPClientPtr(), ZOVVALException, ZOVVAL_ERR_OCSP_NO_CLIENT);
    EXPECT_TRUE(settings.revocationChecking);
    const auto agent = agentThat([](auto&) { return 0; });
    settings.ocspClient = std::make_unique<ZOVOcspClient>(agent, kNoCurl, 1, true, false, 1, 1, false);
    settings.extraHttpClient = std::make_unique<ZOVHttpCRLClient>(agent, kNoCurl, 1, 1, 1, false);
    settings.ocspResponderURL = bufferOf("http://a/");
    readInto(settings.engineExtension, extensionDer(ZOVASNOID::VALUE_KeyUsage, "x"));
    // Neither 11 nor 1 takes effect: the copy below still reports 10.
    for (const int depth : {10, 11, 1}) settings.setMaxRecursion(depth);

    // The call goes through the base class, yet the copy must keep the derived type, as its
    // instance name shows.
    const std::unique_ptr<ZOVVALMethod::OBJECT> copy(static_cast<ZOVVALMethod::OBJECT&>(settings).duplicate());
    EXPECT_EQ(copy->getInstanceName(), "ZOVVALMethod::PKIX");
    EXPECT_EQ(copy->getMaxRecursion(), 10);
    EXPECT_NE(copy->getOCSPClientPtr(), settings.getOCSPClientPtr());
    EXPECT_TRUE(copy->extraHttpClient);
    EXPECT_EQ(derOf(copy->engineExtension), derOf(settings.engineExtension));
    // Emptying the original shows that the copy has its own list and its own URL. The pointers in
    // that list still lead to the same sources, which therefore have to outlive both objects.
    settings.getTrustPointList()->clear();
    settings.ocspResponderURL.clear();
    const auto& kept = *copy->getTrustPointList();
    EXPECT_EQ(std::vector(kept.begin(), kept.end()), (std::vector<ZOVDataSource*>{second.get(), first.get()}));
    EXPECT_EQ(bytesOf(copy->ocspResponderURL), "http://a/");
}

TEST(ValidationSettings, LogAndListsNameTheCertificate) {
    const Identity leaf = makeLeaf(makeCa("CN=CA,O=Example"));
    // The issuer, the serial number in hex and the subject, in the form that the log line and the
    // name lists share.
    const std::string identity = "[Issuer=]CN=CA,O=Example[#=]" + toHex(zov::asText(leaf.tbs().serialNumber.bytes())) +
                                 "[Subject=]CN=leaf.example";
    ZOVVALMethod::X509 settings(nullptr, nullptr, nullptr, nullptr);
    settings.log("OCSP", "e", "i", *leaf.certificate);
    const std::string line(settings.eventLog.view());
    EXPECT_TRUE(line.starts_with("[Class=]ZOVVALMethod::X509[Time=]2")) << line;
    EXPECT_TRUE(line.ends_with("[OCSP=][Error=]e[Info=]i[Cert=]" + identity + "[=Cert][=OCSP]\r\n")) << line;

    settings.addValFailSubjectNames(*leaf.certificate);
    settings.addUnknownRevocationSubjectNames(*leaf.certificate);
    settings.addUnknownRevocationSubjectNames_NOAIA(*leaf.certificate);
    // Empties the log and two of the name lists. The NoAIA list survives, so its entries pile up
    // over validations until someone else clears it.
    settings.clear();
    EXPECT_EQ(settings.eventLog + settings.valFailSubjectNames + settings.unknownRevocationSubjectNames, "");
    EXPECT_EQ(settings.unknownRevocationSubjectNamesNoAIA.view(), "[Class=]ZOVVALMethod::X509" + identity);
}

TEST(ValidationSettings, TheLogTellsTheYearAfter2106) {
    // A count of seconds in 32 unsigned bits runs out in 2106, so these years come out wrong if
    // the time is narrowed on its way to the log. The month follows the year without a leading
    // zero, hence ":7:".
    for (const int year : {2107, 2300, 9998}) {
        const FakeClock clock(midYear(year));
        ZOVVALMethod::X509 settings(nullptr, nullptr, nullptr, nullptr);
        settings.log("Tag", "text");
        const std::string line(settings.eventLog.view());
        EXPECT_TRUE(line.starts_with("[Class=]ZOVVALMethod::X509[Time=]" + std::to_string(year) + ":7:")) << line;
    }
}

TEST(ValidationManager, StopsWhereEachOperationSays) {
    // validateCertificate() stops at the first 0 or at a revocation, while the chain operations
    // stop at 0 alone. With the answers expired, revoked, 0, the first returns revoked and the
    // others go on to 0. If nothing stops the walk, the last answer counts: root not trusted, then
    // expired, gives expired.
    constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT, kExpired = ZOVVAL_ERR_CERT_EXPIRED;
    const struct {
        std::vector<int> answers;
        int forCertificate, forChain;
    } cases[] = {
        {{}, ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR, ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR},
        {{kExpired, kRevoked, 0}, kRevoked, 0},
        {{0, kRevoked}, 0, 0},
        {{ZOVVAL_ERR_ROOT_NOT_TRUSTED, kExpired}, kExpired, kExpired},
    };
    const Identity ca = makeCa();
    // The container merely borrows the certificate, which `ca` goes on owning.
    ZOVASNCertificateContainer chain(ZOV_NOT_OWNER);
    chain.push_back(ca.certificate.get());
    for (const auto& c : cases) {
        std::unique_ptr<ZOVVALManager> manager;
        {
            // The container and the first manager are gone when this block ends. The calls below
            // can work only if the duplicate has validators of its own, although its original did
            // not own any.
            Validators validators;
            for (const int answer : c.answers) validators.insert(new ScriptedValidator(answer));
            manager.reset(ZOVVALManager(&validators, ZOVVALManager::NOT_OWNER).duplicate());
        }
        EXPECT_EQ(manager->validateCertificate(*ca.certificate, nullptr), c.forCertificate);
        EXPECT_EQ(manager->validateCertificateChain(chain), c.forChain);
        const ZOVVALChainResult built = manager->buildCertificateChain(*ca.certificate, nullptr);
        EXPECT_EQ(built.result, c.forChain);
        // A chain comes back even with a failing result. It is null just for the manager without
        // validators.
        EXPECT_EQ(static_cast<bool>(built.chain), !c.answers.empty());
    }
    EXPECT_ZOV_THROW(ZOVVALManager(nullptr, ZOVVALManager::OWNER), ZOVVALException, ZOV_ERR_INVALID_ARGUMENT,
                     "Validator list cannot be NULL");
}

TEST(ValidatorCreation, ReportsAnEngineThatMakesNothing) {
    // The engine is registered with the library's manager, so this runs in a process of its own,
    // away from the other tests.
    ZOV_TEST_IN_OWN_PROCESS();
    // The factory yields null, which create() must turn into an exception instead of returning a
    // validator with nothing behind it.
    const ZOVLibraryManager::Registration engine("zov8valid", [](void*) -> void* { return nullptr; });
    const ZOVVALMethod::X509 settings(nullptr, nullptr, nullptr, nullptr);
    EXPECT_ZOV_THROW(ZOVValidator::create(settings), ZOVVALException, ZOVVAL_ERR_INVALID_IMPL_LIBRARY,
                     "Failed to create a native X509 validator.");
}

}  // namespace
}  // namespace zovtest
