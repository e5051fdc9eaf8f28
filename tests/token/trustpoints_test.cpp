// A token as the source of certificates and trust points.
#include "softhsm.h"

#include <zov/token/zovmanagersources.h>
#include <zov/validation/zovvalidator.h>

namespace zovtest::token {
namespace {

using TokenSources = SoftHsm;

TEST_F(TokenSources, TrustPointsAreTheSelfSignedCertificatesWhoeverIsLoggedIn) {
    const Identity root = makeCa("CN=Root"), forged = forgeryOf(root, "CN=Root"), sub = makeCa("CN=Sub", &root);
    writeWithTool("cert", forged.der(), "forged");
    ZOVSlotDataStore store = openStore();
    store.insertItem(pairItem(root, "root"));
    store.insertItem(certItem(sub, "sub"));
    // Its placeholder is self-signed too.
    store.insertItem(requestItem(makeKeys(), "request"));

    // Both objects are duplicates of temporaries, so they have to work after their originals are
    // gone.
    const auto trust = own(ZOVSlotTrustPoints(*openSlot(), nullptr).duplicate());
    const auto source = own(ZOVPKCS11DataSource(openSlot().release()).duplicate());
    const ZOVASNx500Name anyone;
    // The second pass runs after a logout, when the request's key is out of sight and its
    // placeholder could be taken for an ordinary self-signed certificate.
    for (const bool loggedIn : {true, false}) {
        if (!loggedIn) store.logout();
        // "forged" bears the same subject, so the name alone does not make a trust point.
        EXPECT_EQ(dersOf(trust->getCACertificates(root.tbs().subject)), Labels{root.der()});
        EXPECT_EQ(dersOf(trust->getCACertificates(anyone)), Labels{root.der()});
        EXPECT_EQ(dersOf(trust->getCACertificates(sub.tbs().subject)), Labels{});
        EXPECT_EQ(dersOf(source->getUserCertificates(sub.tbs().subject)), Labels{sub.der()});
        // An empty name asks for any subject. Unlike the trust points, the data source gives the
        // forged certificate and "sub" too, but still not the placeholder.
        EXPECT_EQ(sorted(dersOf(source->getCACertificates(anyone))), sorted({root.der(), forged.der(), sub.der()}));
    }
}

TEST_F(TokenSources, AChainValidatesFromTheToken) {
    const Identity root = makeCa("CN=Root"), sub = makeCa("CN=Sub", &root), stranger = makeCa("CN=Stranger");
    writeWithTool("cert", root.der(), "root");
    writeWithTool("cert", sub.der(), "sub");
    // The token has only this certificate in the stranger's name, so the last check must fail
    // although an issuer can be found by name.
    writeWithTool("cert", forgeryOf(stranger, "CN=Stranger").der(), "forged");

    ZOVSlotTrustPoints trust(*openSlot(), nullptr);
    ZOVPKCS11DataSource source(openSlot().release());
    // The sets hold plain pointers, so `trust` and `source` must outlive the validator.
    const ZOVPrioritySet<ZOVDataSource*> trustPoints{&trust}, sources{&source};
    ZOVVALMethod::X509 settings(&trustPoints, &sources, nullptr, nullptr);
    settings.revocationChecking = false;
    const auto validator = own(ZOVValidator::create(settings));
    EXPECT_EQ(validator->validateCertificate(*makeLeaf(sub).certificate, nullptr), 0);
    EXPECT_NE(validator->validateCertificate(*makeLeaf(stranger).certificate, nullptr), 0);
}

}  // namespace
}  // namespace zovtest::token
