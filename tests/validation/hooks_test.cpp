// Validation of a certificate that a hook of its own changed while it was read or written.
#include "support/forging.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace zovtest;

ZOVASNTBSCertificate& signedPartAbove(ZOVASNObject* inside) {
    while (!dynamic_cast<ZOVASNTBSCertificate*>(inside)) inside = inside->get_parent();
    return *static_cast<ZOVASNTBSCertificate*>(inside);
}

// A serial that the issuer never signed, and that no list revokes.
int unsignedSerial(ZOVASNAny* inside) { return signedPartAbove(inside).serialNumber.set_value(987654321L); }

// A revoked leaf whose serial a hook changed, once the serial had been read or written, holds fields that its issuer
// never signed, and no list of revoked serials may clear it.
TEST(ChangedByHooks, ARevokedLeafWithAnotherSerialIsNotValid) {
    const Identity root = makeCa("CN=Root");
    const Identity ca = makeCa("CN=CA", &root);

    static bool changed = false;
    const struct {
        const char* kind;
        void (*change)(ZOVASNx509Certificate&, const std::string& der);
        int verdict;
    } cases[] = {
        {"none",
         [](ZOVASNx509Certificate& certificate, const std::string& der) { ASSERT_EQ(readInto(certificate, der), 0); },
         ZOVVAL_ERR_REVOKED_CERT},
        // The parameters come after the serial.
        {"preparse",
         [](ZOVASNx509Certificate& certificate, const std::string& der) {
             certificate.tbsCertificate.signature.parameters.set_preparse(unsignedSerial);
             ASSERT_EQ(readInto(certificate, der), 0);
         },
         ZOVVAL_ERR_SIGNATURE_MISMATCH},
        // In its first write, which has put out the serial by then.
        {"preencode",
         [](ZOVASNx509Certificate& certificate, const std::string& der) {
             ASSERT_EQ(readInto(certificate, der), 0);
             changed = false;
             certificate.tbsCertificate.signature.parameters.set_preencode(
                 [](ZOVASNAny* parameters) { return std::exchange(changed, true) ? 0 : unsignedSerial(parameters); });
         },
         ZOVVAL_ERR_SIGNATURE_MISMATCH},
    };
    for (const auto& c : cases) {
        // A leaf of its own: the engine keeps a decoding of the bytes of a leaf that it has been given before.
        const Identity leaf = makeLeaf(ca);
        const Engine engine({root.der()}, {ca.der()}, {crlBy(ca, {.entries = entryFor(leaf)}), crlBy(root)});
        ZOVASNx509Certificate certificate;
        c.change(certificate, leaf.der());
        EXPECT_EQ(engine.validator().validateCertificate(certificate, nullptr), c.verdict) << c.kind;
    }
    EXPECT_TRUE(changed);
}

// A source holds a CA whose subject a hook changed, after the key, to the name of another CA with the same key. The
// names of the path then chain, but the root never signed that name.
TEST(ChangedByHooks, AHeldIssuerUnderAnotherNameIsNoIssuer) {
    const Identity root = makeCa("CN=Root");
    const ZOVKRYKeyPair keys = makeKeys();
    const Identity ca = makeIdentity("CN=CA", &root, caExtensions(), keys);
    const Identity other = makeIdentity("CN=Other", &root, caExtensions(), keys);
    const Identity leaf = makeLeaf(ca);
    static std::string name;
    name = derOf(ca.tbs().subject);

    const struct {
        const Identity& held;
        bool hooked;
        bool valid;
    } cases[] = {{ca, false, true}, {other, false, false}, {other, true, false}};
    for (const auto& c : cases) {
        auto held = std::make_unique<ZOVASNCertificateContainer>();
        auto certificate = std::make_unique<ZOVASNx509Certificate>();
        if (c.hooked) {
            certificate->tbsCertificate.subjectPublicKeyInfo.algorithm.parameters.set_preparse(
                [](ZOVASNAny* parameters) { return readInto(signedPartAbove(parameters).subject, name); });
        }
        ASSERT_EQ(readInto(*certificate, c.held.der()), 0);
        ASSERT_EQ(derOf(certificate->tbsCertificate.subject), c.hooked ? name : derOf(c.held.tbs().subject));
        held->push_back(std::move(certificate));

        const auto roots = memorySource({root.der()});
        ZOVMemoryDataSource pool(held.release(), nullptr);
        const ZOVPrioritySet<ZOVDataSource*> trusted{roots.get()}, sources{&pool};
        ZOVVALMethod::PKIX settings(&trusted, &sources, &sources, nullptr);
        settings.revocationChecking = false;
        const std::unique_ptr<ZOVValidator> validator(ZOVValidator::create(settings));
        const int verdict = validator->validateCertificate(*decoded<ZOVASNx509Certificate>(leaf.der()), nullptr);
        EXPECT_EQ(verdict == 0, c.valid) << c.hooked << ' ' << verdict;
    }
}

}  // namespace
