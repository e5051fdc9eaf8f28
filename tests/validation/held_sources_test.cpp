// The engine takes the certificates of memory sources as the DER that they hold. Whatever it takes them as, each
// verdict is the one that the sources' public answers give.
#include "support/forging.h"
#include "support/names.h"

#include <gtest/gtest.h>

namespace {

using namespace zovtest;

/// Gives the public answers of another source, so that the engine has nothing but them.
class PublicAnswers : public ZOVDataSource {
public:
    explicit PublicAnswers(ZOVDataSource& inner) : inner_(inner) {}

    ZOVDataSource* duplicate() const override { return new PublicAnswers(inner_); }
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override {
        return inner_.getCACertificates(subject);
    }
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override {
        return inner_.getUserCertificates(subject);
    }
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override { return inner_.getARLs(issuer); }
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override { return inner_.getCRLs(issuer); }
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override { return inner_.getViaURI(uri); }

private:
    ZOVDataSource& inner_;
};

/// A memory source that a caller has taught to hold its certificates back.
class Withholding : public ZOVMemoryDataSource {
public:
    using ZOVMemoryDataSource::ZOVMemoryDataSource;
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name&) override {
        return new ZOVASNCertificateContainer;
    }
};

std::unique_ptr<ZOVValidator> validatorOver(ZOVDataSource& trusted, ZOVDataSource& pool) {
    const ZOVPrioritySet<ZOVDataSource*> trustPoints{&trusted}, certificates{&pool};
    ZOVVALMethod::PKIX settings(&trustPoints, &certificates, &certificates, nullptr);
    settings.revocationChecking = false;
    return std::unique_ptr<ZOVValidator>(ZOVValidator::create(settings));
}

int verdict(ZOVValidator& validator, const std::string& leaf) {
    return validator.validateCertificate(*decoded<ZOVASNx509Certificate>(leaf), nullptr);
}

enum class Kind { kMemory, kMatchingByDer, kWithholding };

std::unique_ptr<ZOVMemoryDataSource> sourceOf(Kind kind, const Ders& ders) {
    auto held = certificatesFrom(ders);
    switch (kind) {
        case Kind::kMemory: return std::make_unique<ZOVMemoryDataSource>(held.release(), nullptr);
        case Kind::kMatchingByDer: return std::make_unique<ZOVDNMappedMemoryDataSource>(held.release(), nullptr);
        case Kind::kWithholding: return std::make_unique<Withholding>(held.release(), nullptr);
    }
    return nullptr;
}

/// "CN=CA", which the CAs' certificates write in PrintableString.
std::unique_ptr<ZOVASNx500Name> utf8Name() {
    return nameFromDer(tlv(0x30, tlv(0x31, tlv(0x30, tlv(0x06, "\x55\x04\x03") + tlv(0x0C, "CA")))));
}

struct Pki {
    Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), leaf = makeLeaf(ca);
    // Another key under the same names, and a leaf whose issuer is the CA's name written in UTF8String.
    Identity impostor = makeCa("CN=CA", &root), impostorLeaf = makeLeaf(impostor);
    std::string leafNamingCaOtherwise =
        edited(leaf, ca, [](ZOVASNTBSCertificate& tbs) { ZOVASNUtility::asncpy(tbs.issuer, *utf8Name()); });
};

const Pki& pki() {
    static const Pki made;
    return made;
}

// Each row is asked of the sources themselves, and of the same sources behind a class of the caller's.
TEST(HeldSources, GiveTheVerdictsOfThePublicAnswers) {
    const Pki& p = pki();
    ASSERT_NE(derOf(p.ca.tbs().subject), derOf(*utf8Name()));
    ASSERT_EQ(ZOVASNx500Name::compare(p.ca.tbs().subject, *utf8Name()), 0);
    struct Row {
        const char* what;
        Kind kind;
        Ders held;
        std::string leaf;
        int expected;
    };
    const Row rows[] = {
        {"a held issuer", Kind::kMemory, {p.ca.der()}, p.leaf.der(), 0},
        {"a held issuer, by DER", Kind::kMatchingByDer, {p.ca.der()}, p.leaf.der(), 0},
        {"no issuer", Kind::kMemory, {}, p.leaf.der(), ZOVVAL_ERR_NO_CHAIN_BUILT},
        {"the issuer's name, as a name", Kind::kMemory, {p.ca.der()}, p.leafNamingCaOtherwise, 0},
        {"the issuer's name, not as DER",
         Kind::kMatchingByDer,
         {p.ca.der()},
         p.leafNamingCaOtherwise,
         ZOVVAL_ERR_NO_CHAIN_BUILT},
        {"two with the issuer's name", Kind::kMemory, {p.impostor.der(), p.ca.der()}, p.leaf.der(), 0},
        {"only an impostor", Kind::kMemory, {p.impostor.der()}, p.leaf.der(), ZOVVAL_ERR_SIGNATURE_MISMATCH},
        {"an issuer held back by a subclass",
         Kind::kWithholding,
         {p.ca.der()},
         p.leaf.der(),
         ZOVVAL_ERR_NO_CHAIN_BUILT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto roots = sourceOf(row.kind == Kind::kWithholding ? Kind::kMemory : row.kind, {p.root.der()});
        const auto pool = sourceOf(row.kind, row.held);
        PublicAnswers publicRoots(*roots), publicPool(*pool);
        EXPECT_EQ(verdict(*validatorOver(*roots, *pool), row.leaf), row.expected);
        EXPECT_EQ(verdict(*validatorOver(publicRoots, publicPool), row.leaf), row.expected);
    }
}

// Nothing that one validation took from a source decides for the next, which asks the sources in place anew: neither a
// certificate that has left them nor one that has changed is found, though the engine keeps what it decoded.
TEST(HeldSources, AreAskedAfreshByEachValidation) {
    const Pki& p = pki();
    const auto roots = sourceOf(Kind::kMemory, {p.root.der()});
    const auto genuine = sourceOf(Kind::kMemory, {p.ca.der()}), impostor = sourceOf(Kind::kMemory, {p.impostor.der()}),
               empty = sourceOf(Kind::kMemory, {});
    const auto validator = validatorOver(*roots, *genuine);
    ZOVPrioritySet<ZOVDataSource*>& pool = *validator->getValMethod()->getCertDSList();
    const auto use = [&](ZOVDataSource& source) {
        pool.clear();
        pool.insert(&source);
    };
    EXPECT_EQ(verdict(*validator, p.leaf.der()), 0);
    use(*impostor);
    EXPECT_EQ(verdict(*validator, p.leaf.der()), ZOVVAL_ERR_SIGNATURE_MISMATCH);
    EXPECT_EQ(verdict(*validator, p.impostorLeaf.der()), 0);
    use(*empty);
    EXPECT_EQ(verdict(*validator, p.impostorLeaf.der()), ZOVVAL_ERR_NO_CHAIN_BUILT);
    use(*genuine);
    EXPECT_EQ(verdict(*validator, p.impostorLeaf.der()), ZOVVAL_ERR_SIGNATURE_MISMATCH);
    EXPECT_EQ(verdict(*validator, p.leaf.der()), 0);
    // The same CA but for the last octet of its signature, which its decoding from the genuine bytes must not stand
    // for.
    std::string changed = p.ca.der();
    changed.back() ^= 0x01;
    const auto changing = sourceOf(Kind::kMemory, {changed});
    use(*changing);
    EXPECT_EQ(verdict(*validator, p.leaf.der()), ZOVVAL_ERR_SIGNATURE_MISMATCH);
    use(*genuine);
    EXPECT_EQ(verdict(*validator, p.leaf.der()), 0);
}

/// A self-signed certificate with an extension that says "critical FALSE", which DER leaves out.
std::string explicitlyNotCritical(const Identity& self) {
    const ZOVASNTBSCertificate& tbs = self.tbs();
    const std::string extensions = derOf(tbs.extensions.value);
    const std::string extra = tlv(0x30, tlv(0x06, "\x2B\x06\x01\x04\x01\x82\x37\x7F") +
                                            tlv(0x01, std::string(1, '\0')) + tlv(0x04, tlv(0x05, "")));
    const std::string fields = derOf(tbs.version) + derOf(tbs.serialNumber) + derOf(tbs.signature) + derOf(tbs.issuer) +
                               derOf(tbs.validity) + derOf(tbs.subject) + derOf(tbs.subjectPublicKeyInfo);
    // The rest of the list after its identifier and its one length octet.
    return signedBy(self, tlv(0x30, fields + tlv(0xA3, tlv(0x30, extensions.substr(2) + extra))),
                    self.certificate->signatureAlgorithm);
}

// A certificate is one certificate however it comes: as the bytes that a memory source holds, and as the objects that
// the caller decoded from them.
TEST(HeldSources, KnowACertificateByItsEncodingWhereItsBytesAreNotDer) {
    const Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), leaf = makeLeaf(ca);
    const std::string rootBytes = explicitlyNotCritical(root);
    ASSERT_LT(derOf(root.tbs().extensions.value).size(), 2U + 128U);
    ASSERT_NE(derOf(*decoded<ZOVASNx509Certificate>(rootBytes)), rootBytes);

    const auto roots = sourceOf(Kind::kMemory, {rootBytes});
    const auto pool = sourceOf(Kind::kMemory, {});
    PublicAnswers publicRoots(*roots), publicPool(*pool);
    const std::pair<ZOVDataSource*, ZOVDataSource*> sides[] = {{roots.get(), pool.get()}, {&publicRoots, &publicPool}};
    for (const auto& [trusted, certificates] : sides) {
        const auto validator = validatorOver(*trusted, *certificates);
        EXPECT_EQ(validator->validateCertificateChain(*certificatesFrom({leaf.der(), ca.der(), rootBytes})), 0);
        EXPECT_EQ(validator->validateCertificate(*decoded<ZOVASNx509Certificate>(leaf.der()),
                                                 certificatesFrom({ca.der(), rootBytes}).get()),
                  0);
    }
}

}  // namespace
