// Revocation by CRLs that are forged, withheld, replayed or fetched.
#include "support/forging.h"
#include "support/http_server.h"

#include <zov/revocation/zovhttpdatasource.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using namespace zovtest;

constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT, kUnknown = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
constexpr unsigned int kReasonCode[] = {2, 5, 29, 21}, kFreshestCrl[] = {2, 5, 29, 46};

// The code is an ENUMERATED of one octet. The tests use 1 for a compromised key, 6 for a hold,
// which can be lifted, and 8 for removal from the list.
std::string reason(char code) { return extensionDer(kReasonCode, tlv(0x0A, {&code, 1})); }
// A one-octet INTEGER is signed, so a value has to stay within 0 to 127 to read as a positive CRL
// number.
std::string number(char value) { return extensionDer(ZOVASNOID::VALUE_CRLNumber, tlv(0x02, {&value, 1})); }
// The value is the number of the base list that the delta builds on. A delta over 5 holds the
// changes since list 5.
std::string deltaOver(char base) {
    return extensionDer(ZOVASNOID::VALUE_DeltaCRLIndicator, tlv(0x02, {&base, 1}), true);
}
// The value is a BIT STRING with one unused bit and the octet 02, which sets bit 6, cRLSign, and
// leaves keyCertSign unset. Such a certificate may sign lists but not certificates.
std::string crlSigning() { return extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0102")); }

// Each URL gets a distribution point of its own, with the URL as its full name. The freshest-CRL
// extension has the same syntax, so the same function serves it through the second parameter.
std::string pointsAt(const std::vector<std::string>& urls, zov::Arcs id = ZOVASNOID::VALUE_CRLDistributionPoints) {
    std::string points;
    for (const std::string& url : urls) points += tlv(0x30, tlv(0xA0, tlv(0xA0, tlv(0x86, url))));
    return extensionDer(id, tlv(0x30, points));
}

// The chain is leaf, CA, root, so a good verdict needs a list from the CA for the leaf and one
// from the root for the CA. The tests vary the former, mostly through verdict(), which supplies
// the latter.
class Crls : public testing::Test {
protected:
    /// The root's own CRL is always there.
    int verdict(Ders crls, const Ders& offered = {}) const {
        // Without this list the status of the CA's own certificate would be unknown, and no case
        // could come out as 0. The parameter is taken by value so that the list can be appended.
        crls.push_back(crlBy(root));
        // The CA certificate and the lists belong to the engine, while the offered certificates
        // are passed with the one validation, as a signer's certificate would be.
        return Engine({root.der()}, {ca.der()}, crls).validate(leaf.der(), offered);
    }

    // Members are initialised in the order of declaration, and each identity is signed by the one
    // before it, so the order must stay.
    const Identity root = makeCa("CN=Root");
    const Identity ca = makeCa("CN=CA", &root);
    const Identity leaf = makeLeaf(ca);
};

TEST_F(Crls, OnlyAnAuthenticCurrentListDecides) {
    // The impostor has the CA's name but a key of its own. Its lists are found under the right
    // issuer, and their signatures fail against the real CA's key.
    const Identity impostor = makeCa("CN=CA");
    const std::string clean = crlBy(ca), listed = crlBy(ca, {.entries = entryFor(leaf), .thisUpdate = -60});
    // Reason 6 is a hold. In the cases below a newer list without the entry lifts it, whereas the
    // plain entry in "listed" still revokes beside the newer, empty "newest".
    const std::string held = crlBy(ca, {.entries = entryFor(leaf, reason(6)), .thisUpdate = -1800});
    const std::string newest = crlBy(ca, {.thisUpdate = -10});
    // This list is the CA's own but has run out, so it cannot decide by itself. It still casts
    // doubt on "clean", until "newest", issued at -10 and thus after this one's -90, settles the
    // matter.
    const std::string lapsed = crlBy(ca, {.entries = entryFor(leaf), .thisUpdate = -90, .nextUpdate = -60});
    // A leading zero octet makes the serial number's encoding longer than DER allows. The entry
    // must still match the leaf, since missing it would miss a revocation.
    const std::string padded = tlv(0x02, '\0' + std::string(zov::asText(leaf.tbs().serialNumber.bytes())));
    // The entry names another issuer although its list is not marked as indirect, so the list
    // cannot be relied on and the status is unknown.
    const std::string elsewhere =
        extensionDer(ZOVASNOID::VALUE_certificateIssuer, tlv(0x30, directoryName(root)), true);

    // Order must not matter, so "clean" and "listed" come both ways round. A future list of the
    // CA's raises doubt, and the same list from the impostor raises none. The octets 3005 0201
    // announce five octets of content and hold two; that damage makes the status unknown although
    // the entry before it is for another certificate.
    const std::pair<Ders, int> kCases[] = {
        {{clean}, 0},
        {{}, kUnknown},
        {{crlBy(impostor)}, kUnknown},
        {{crlBy(impostor, {.thisUpdate = -10}), listed}, kRevoked},
        {{crlBy(impostor, {.entries = entryFor(leaf), .thisUpdate = -10}), clean}, 0},
        {{crlBy(ca, {.nextUpdate = -60})}, kUnknown},
        {{crlBy(ca, {.thisUpdate = 600})}, kUnknown},
        {{clean, listed}, kRevoked},
        {{listed, clean}, kRevoked},
        {{listed, newest}, kRevoked},
        {{clean, held}, kRevoked},
        {{held, newest}, 0},
        {{clean, lapsed}, kUnknown},
        {{clean, lapsed, newest}, 0},
        {{clean, crlBy(ca, {.entries = entryFor(leaf), .thisUpdate = 600})}, kUnknown},
        {{clean, crlBy(impostor, {.entries = entryFor(leaf), .thisUpdate = 600})}, 0},
        {{clean, crlBy(ca, {.entries = entryFor(leaf),
                            .extensions = number(2) + deltaOver(1),
                            .thisUpdate = -90,
                            .nextUpdate = -60})},
         kUnknown},
        {{crlBy(ca, {.entries = tlv(0x30, padded + tlv(0x18, timeIn(0)))})}, kRevoked},
        {{crlBy(ca, {.entries = entryFor(ca) + fromHex("3005 0201")})}, kUnknown},
        {{clean, crlBy(ca, {.entries = fromHex("3000") + entryFor(leaf), .thisUpdate = -60})}, kUnknown},
        {{crlBy(ca, {.entries = entryFor(leaf, elsewhere)})}, kUnknown},
        {{crlBy(ca, {.entries = entryFor(ca, extensionDer(ZOVASNOID::VALUE_TLSFeature, "", true))})}, kUnknown},
    };
    // The difference of the pointers is the index of the case, which tells the failing row in the
    // output.
    for (const auto& each : kCases) EXPECT_EQ(verdict(each.first), each.second) << &each - kCases;
}

// RFC 5280, 6.3.3: the issuer's alternative names stand for a distribution point that the certificate does not name.
TEST_F(Crls, AListForOnePointCoversOnlyTheCertificatesThatBelongThere) {
    const std::string here = tlv(0x86, "urn:here"), there = tlv(0x86, "urn:there");
    // The certificate has no distribution points, so the name "urn:here" in its issuer alternative
    // names is what a list's scope is matched against.
    const Identity named = makeLeaf(ca, "CN=x", extensionDer(ZOVASNOID::VALUE_IssuerAlternativeName, tlv(0x30, here)));
    // The scope is an issuing distribution point whose full name is the given one. The braces fill
    // the list's options by position, entries first and extensions second.
    const auto listFor = [&](const std::string& point, const std::string& entries = "") {
        const std::string scope = tlv(0x30, tlv(0xA0, tlv(0xA0, point)));
        return crlBy(ca, {entries, extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, scope, true)});
    };
    // The last row uses the plain leaf, which has no alternative issuer name: even an empty list
    // for "urn:here" says nothing about it. The second row shows that a matching list also
    // revokes.
    const std::tuple<const Identity&, std::string, int> kCases[] = {
        {named, listFor(here), 0},
        {named, listFor(here, entryFor(named)), kRevoked},
        {named, listFor(there), kUnknown},
        {leaf, listFor(here), kUnknown},
    };
    for (const auto& each : kCases) {
        const auto& [subject, crl, code] = each;
        EXPECT_EQ(Engine({root.der()}, {ca.der()}, {crlBy(root), crl}).validate(subject.der()), code) << &each - kCases;
    }
}

// RFC 5280, 5.2.5: a list of only end entities' or only CAs' certificates leaves out those older than version 3.
TEST_F(Crls, AListForOneKindOfCertificateLeavesOutOlderVersions) {
    // Versions 1 and 2 cannot carry extensions, so these are emptied along with the change of
    // version. The serial number stays the leaf's, which is why entryFor(leaf) revokes the version
    // 2 certificate below.
    const auto ofVersion = [&](ZOVASNx509VersionType version) {
        return edited(leaf, ca, [&](ZOVASNTBSCertificate& tbs) {
            tbs.version.set_value(version);
            tbs.extensions.value.emptyi();
        });
    };
    const std::string v1 = ofVersion(ZOV_X509_V1), v2 = ofVersion(ZOV_X509_V2);
    const auto only = [&](const char* hex, const std::string& entries = "") {
        return crlBy(ca, {entries, extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex(hex), true)});
    };
    // The tag 81 sets onlyContainsUserCerts and 82 sets onlyContainsCACerts, each to TRUE.
    const std::string users = only("3003 8101ff"), cas = only("3003 8201ff");

    // For version 1 not even the two partial lists together add up to a full one: users and cas
    // give unknown, while users and an unrestricted list give 0.
    const std::tuple<std::string, Ders, int> kCases[] = {
        {leaf.der(), {users}, 0},    {leaf.der(), {cas}, kUnknown},
        {v1, {users}, kUnknown},     {v2, {users}, kUnknown},
        {v1, {cas}, kUnknown},       {v1, {users, cas}, kUnknown},
        {v1, {users, crlBy(ca)}, 0}, {v2, {crlBy(ca, {.entries = entryFor(leaf)})}, kRevoked},
    };
    for (const auto& each : kCases) {
        const auto& [certificate, crls, code] = each;
        Ders all = crls;
        all.push_back(crlBy(root));
        EXPECT_EQ(Engine({root.der()}, {ca.der()}, all).validate(certificate), code) << &each - kCases;
    }
}

// Passing over an entry whose issuer cannot be told could pass over a revocation.
TEST_F(Crls, AnIndirectListMustNameItsEntriesIssuers) {
    // The tag 84 sets indirectCRL to TRUE, which allows entries for certificates of other issuers.
    const std::string indirect = extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex("3003 8401ff"), true);
    // The entry has the leaf's serial number each time. Under the CA's name it means the leaf,
    // under the root's name it means some certificate of the root's, and a DNS name cannot be
    // compared with the leaf's issuer at all.
    const std::pair<std::string, int> kCases[] = {
        {directoryName(ca), kRevoked}, {directoryName(root), 0}, {tlv(0x82, "ca.example"), kUnknown}};
    for (const auto& [name, code] : kCases) {
        const std::string issuer = extensionDer(ZOVASNOID::VALUE_certificateIssuer, tlv(0x30, name), true);
        EXPECT_EQ(verdict({crlBy(ca, {entryFor(leaf, issuer), indirect})}), code);
    }
}

// A list's entries are read once, into an index that later validations share: each check gives the first one's verdict.
TEST_F(Crls, LaterChecksGiveTheVerdictsOfTheFirst) {
    const Identity other = makeLeaf(ca, "CN=other");
    const std::string indirect = extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex("3003 8401ff"), true);
    const auto of = [](const Identity& issuer) {
        return extensionDer(ZOVASNOID::VALUE_certificateIssuer, tlv(0x30, directoryName(issuer)), true);
    };
    const std::string padded =
        tlv(0x30, tlv(0x02, '\0' + std::string(zov::asText(leaf.tbs().serialNumber.bytes()))) + tlv(0x18, timeIn(-60)));
    struct Case {
        CrlOptions list;
        int leafVerdict, otherVerdict;
    };
    // Within one list a removal does not undo another entry for the same serial number: a hold
    // followed by reason 8 stays revoked, and so does reason 8 followed by a plain entry, while
    // reason 8 alone gives 0. An entry that makes the list unusable does so for both certificates,
    // even for one listed before it. In the second indirect list the last entry names no issuer
    // and takes over the CA from the entry before, so it puts the leaf on hold.
    const Case kCases[] = {
        {{.entries = entryFor(other)}, 0, kRevoked},
        {{.entries = entryFor(other) + padded}, kRevoked, kRevoked},
        {{.entries = entryFor(leaf, reason(8)) + entryFor(other) + entryFor(leaf)}, kRevoked, kRevoked},
        {{.entries = entryFor(leaf, reason(6)) + entryFor(leaf, reason(8))}, kRevoked, 0},
        {{.entries = entryFor(leaf, reason(8))}, 0, 0},
        // The root's entries run from the first that names it to the next that names another.
        {{entryFor(other, of(root)) + entryFor(leaf) + entryFor(other, of(ca)), indirect}, 0, kRevoked},
        {{entryFor(leaf, of(root)) + entryFor(other, of(ca)) + entryFor(leaf, reason(6)), indirect},
         kRevoked,
         kRevoked},
        {{.entries = entryFor(other) + entryFor(leaf, of(ca))}, kUnknown, kUnknown},
        {{.entries = entryFor(leaf) + entryFor(other) + fromHex("3005 0201")}, kUnknown, kUnknown},
    };
    const std::string rootCrl = crlBy(root);
    for (const Case& each : kCases) {
        SCOPED_TRACE(&each - kCases);
        // The list is signed once per case, outside the rounds, because signing again could give
        // other octets and the second engine would then meet a different list.
        const std::string crl = crlBy(ca, each.list);
        // The second round has a new engine but the same octets, and each engine checks both
        // certificates twice. Each certificate thus gets four verdicts per list, the first before
        // anything is known of that list.
        for (int round = 0; round < 2; ++round) {
            const Engine engine({root.der()}, {ca.der()}, {rootCrl, crl});
            for (int check = 0; check < 2; ++check) {
                EXPECT_EQ(engine.validate(leaf.der()), each.leafVerdict);
                EXPECT_EQ(engine.validate(other.der()), each.otherVerdict);
            }
        }
    }
}

// What was learnt of a list goes with its very bytes: a copy with other entries of the same length and the same
// signature is a forgery, whether it comes before the real list or after it.
TEST_F(Crls, ACopyWithOtherEntriesAndTheSameSignatureIsAForgery) {
    std::string near(zov::asText(leaf.tbs().serialNumber.bytes()));
    // Flipping the lowest bit gives a serial number of the same length that is not the leaf's, so
    // the genuine list leaves the leaf good.
    near.back() ^= 1;
    const std::string genuine = crlBy(ca, {.entries = tlv(0x30, tlv(0x02, near) + tlv(0x18, timeIn(-60)))});
    std::string forged = genuine;
    const size_t at = forged.find(tlv(0x02, near));
    ASSERT_NE(at, std::string::npos);
    // The tag and a length of one octet come before the value, hence the 2: a serial number of 16
    // octets takes 18. As the replacement is just as long, the lengths around it stay right and
    // the forgery still decodes.
    forged.replace(at, near.size() + 2, derOf(leaf.tbs().serialNumber));
    ASSERT_EQ(forged.size(), genuine.size());

    EXPECT_EQ(verdict({genuine}), 0);
    EXPECT_EQ(verdict({forged}), kUnknown);
    EXPECT_EQ(verdict({forged, genuine}), 0);
    EXPECT_EQ(verdict({genuine, forged}), 0);
    // The forgery is judged once more after the genuine list has been accepted twice, to show that
    // the good verdict does not carry over to it.
    EXPECT_EQ(verdict({forged}), kUnknown);
}

/// Hands out the CRLs of whichever memory source is chosen, and lets the test change them on the way.
class LendingSource : public ZOVDataSource {
public:
    using Change = std::function<void(ZOVASNCertificateList&)>;

    // The source is not owned, and it must be set before lists are asked for, since getCRLs() uses
    // it without a check.
    ZOVMemoryDataSource* lender = nullptr;
    Change change;

    // The copy shares the lender and takes along the change that is set at that moment.
    ZOVDataSource* duplicate() const override { return new LendingSource(*this); }
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name&) override {
        return new ZOVASNCertificateContainer;
    }
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name&) override {
        return new ZOVASNCertificateContainer;
    }
    // Both kinds of request go through getCRLs(), so the change is applied whichever way a list is
    // asked for.
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override { return getCRLs(issuer); }
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override {
        ZOVASNCRLContainer* const lists = lender->getCRLs(issuer);
        // An empty function ends the loop before its first round, so the lists then pass through
        // as they were lent.
        for (unsigned long i = 0; change && i < lists->size(); ++i) change(*(*lists)[i]);
        return lists;
    }
    ZOVASNCRLContainer* getViaURI(const ZOVString&) override { return new ZOVASNCRLContainer; }
};

// Lent entries are known by the buffer that lends them, on one validator from check to check: a list of the same
// size from another buffer, or a lent copy whose entries change on the way, is read anew, and its signature with it.
// A signature checked over an encoding that no longer holds the entries vouches for neither them nor their bytes.
TEST_F(Crls, WhatWasLearntOfLentEntriesStaysWithTheirBuffer) {
    std::string near(zov::asText(leaf.tbs().serialNumber.bytes()));
    near.back() ^= 1;
    const auto listing = [&](const std::string& serial) {
        return crlBy(ca, {.entries = tlv(0x30, serial + tlv(0x18, timeIn(-60)))});
    };
    const std::string genuine = listing(tlv(0x02, near));
    // The signatures' integers take 32 or 33 octets.
    std::string revoking = listing(derOf(leaf.tbs().serialNumber));
    // With two integers of 32 or 33 octets each, the size can differ from one signature to the
    // next. Signing is repeated until both lists are equally long, so that their size cannot tell
    // them apart.
    for (int tries = 0; tries < 64 && revoking.size() != genuine.size(); ++tries) {
        revoking = listing(derOf(leaf.tbs().serialNumber));
    }
    ASSERT_EQ(genuine.size(), revoking.size());
    // The genuine list with the leaf's serial number in it, and the genuine signature.
    std::string forged = genuine;
    // From the start of the INTEGER, 1 + size is the offset of its last octet, after the tag and
    // the length: 17 for a serial number of 16 octets. Flipping the bit back turns it into the
    // leaf's.
    forged[forged.find(tlv(0x02, near)) + 1 + near.size()] ^= 1;
    const auto sourceOf = [&](const std::string& crl) { return memorySource({}, {crlBy(root), crl}); };
    // The three sources live through all the steps, so each return to the genuine source meets the
    // same list as before.
    const auto genuineSource = sourceOf(genuine), revokingSource = sourceOf(revoking), forgedSource = sourceOf(forged);
    const auto revokingEntries = decoded<ZOVASNCertificateList>(revoking);
    // The change is called for the root's list too, which must stay as it is, or the status of the
    // CA's certificate would change along with the leaf's.
    const auto isCaList = [&](const ZOVASNCertificateList& crl) {
        return ZOVASNx500Name::compare(crl.tbsCertList.issuer, ca.tbs().subject) == 0;
    };
    // The genuine signature over the revoking list's entries.
    const LendingSource::Change forge = [&](ZOVASNCertificateList& crl) {
        if (!isCaList(crl)) return;
        // A failing ASSERT_EQ returns from this function alone, which has to return void for that;
        // the test goes on to the verdict.
        ASSERT_EQ(crl.tbsCertList.revokedCertificates.set_value(
                      ZOVASNCBuffer(revokingEntries->tbsCertList.revokedCertificates.bytes())),
                  0);
    };
    // Here the whole list is replaced, signature included, so the outcome is a genuine revocation
    // and not a forgery.
    const LendingSource::Change reread = [&](ZOVASNCertificateList& crl) {
        if (!isCaList(crl)) return;
        ASSERT_EQ(readInto(crl, revoking), 0);
    };
    // The same octets written in place after the list was encoded, without the invalidate_encoding() that such a write
    // needs, so that the encoding is still the genuine one.
    const LendingSource::Change stale = [&](ZOVASNCertificateList& crl) {
        if (!isCaList(crl)) return;
        unsigned char* octets = nullptr;
        unsigned int length = 0;
        ASSERT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
        // Encoding the list before the write matters, because the step needs an encoding that was
        // made while the entries were still genuine.
        ASSERT_EQ(toHex(derOf(crl)), toHex(genuine));
        // The octets start with the entry: its tag, its length, the INTEGER's tag, then the
        // INTEGER's length n at index 3. The serial number fills 4 to 3 + n, so for 16 octets its
        // last one is at 19.
        octets[3 + octets[3]] ^= 1;
    };

    const Engine engine({root.der()}, {ca.der()}, {crlBy(root)});
    LendingSource lending;
    // The lending source replaces the engine's own lists and is inserted before it has a lender.
    // The steps below switch it by assigning to this same object.
    engine.settings().getCrlDSList()->clear();
    engine.settings().getCrlDSList()->insert(&lending);
    // The unchanged genuine list comes back between the altered ones, so each of those meets an
    // engine that has just accepted it. Forging the revoking list writes the same entries that it
    // already has, so its signature still holds and the verdict is revoked.
    const std::tuple<ZOVMemoryDataSource*, LendingSource::Change, int> kSteps[] = {
        {genuineSource.get(), nullptr, 0},         {genuineSource.get(), stale, kUnknown},
        {forgedSource.get(), nullptr, kUnknown},   {genuineSource.get(), nullptr, 0},
        {revokingSource.get(), nullptr, kRevoked}, {genuineSource.get(), nullptr, 0},
        {genuineSource.get(), forge, kUnknown},    {genuineSource.get(), nullptr, 0},
        {genuineSource.get(), reread, kRevoked},   {revokingSource.get(), forge, kRevoked},
        {genuineSource.get(), nullptr, 0},
    };
    for (size_t step = 0; step < std::size(kSteps); ++step) {
        SCOPED_TRACE(step);
        int expected = 0;
        std::tie(lending.lender, lending.change, expected) = kSteps[step];
        // The second check runs with whatever the first one left behind and must agree with it.
        for (int check = 0; check < 2; ++check) EXPECT_EQ(engine.validate(leaf.der()), expected);
    }
}

TEST_F(Crls, ForgeriesCannotCrowdOutTheRealList) {
    const Identity impostor = makeCa("CN=CA");
    Ders crls = {crlBy(ca, {.thisUpdate = -10})};
    // The forgeries are dated from -100 down to -399 and stand between the two real lists, the
    // last of which has the leaf's entry.
    for (long i = 0; i < 300; ++i) crls.push_back(crlBy(impostor, {.thisUpdate = -100 - i}));
    crls.push_back(crlBy(ca, {.entries = entryFor(leaf)}));
    // Revoked and unknown are both acceptable here. What must not happen is that the clean list
    // decides because the other was never weighed.
    EXPECT_NE(verdict(crls), 0);
}

TEST_F(Crls, ASeparateSignerMustBeValidUnderTheSameRoot) {
    // The signer has the CA's name but its own key and a certificate from the root, so the lists
    // it signs do not verify with the CA's key and need its certificate.
    const Identity signer = makeIdentity("CN=CA", &root, crlSigning());
    EXPECT_EQ(verdict({crlBy(signer)}, {signer.der()}), 0);
    EXPECT_EQ(verdict({crlBy(signer)}, {endingAt(timeIn(-60), signer, root)}), kUnknown);
    // The root's list revokes the signer here. verdict() adds a clean list of the root's as well,
    // and that does not restore the signer.
    EXPECT_EQ(verdict({crlBy(signer), crlBy(root, {.entries = entryFor(signer)})}, {signer.der()}), kUnknown);

    const Identity endEntity = makeLeaf(root, "CN=CA");
    EXPECT_EQ(verdict({crlBy(endEntity)}, {endEntity.der()}), kUnknown);

    const Identity otherRoot = makeCa("CN=Other"), foreign = makeIdentity("CN=CA", &otherRoot, crlSigning());
    // Both roots are trusted and the foreign signer is valid under its own, yet the leaf's path
    // ends at the other root, so the list does not count.
    const Engine both({root.der(), otherRoot.der()}, {ca.der(), foreign.der()},
                      {crlBy(root), crlBy(otherRoot), crlBy(foreign)});
    EXPECT_EQ(both.validate(leaf.der()), kUnknown);
}

TEST_F(Crls, SignersCannotVouchForThemselvesOrEachOther) {
    // Both signers are issued by the CA itself, so their own status depends on a list in the name
    // of CN=CA. The lists at hand are signed by these two, which would make each proof rest on
    // itself or on the other.
    const Identity first = makeIdentity("CN=CA", &ca, crlSigning()), second = makeIdentity("CN=CA", &ca, crlSigning());
    EXPECT_EQ(verdict({crlBy(first)}, {first.der()}), kUnknown);
    EXPECT_EQ(verdict({crlBy(first), crlBy(second)}, {first.der(), second.der()}), kUnknown);
}

TEST_F(Crls, ADeltaThatIsAnnouncedIsNeeded) {
    // The name ends in .invalid, which is reserved never to resolve, so a delta can come from the
    // supplied lists alone.
    const std::string announced = number(5) + pointsAt({"http://delta.invalid/"}, kFreshestCrl);
    const std::string base = crlBy(ca, {.extensions = announced});
    const auto delta = [&](const Identity& signer, char over, const std::string& entries = "") {
        return crlBy(signer, {.entries = entries, .extensions = number(9) + deltaOver(over), .thisUpdate = -60});
    };
    EXPECT_EQ(verdict({base, delta(ca, 5)}), 0);
    EXPECT_EQ(verdict({base}), kUnknown);
    EXPECT_EQ(verdict({base, delta(makeCa("CN=CA"), 5)}), kUnknown);
    // The base has number 5 and this delta starts from 6, so the changes between them would be
    // missing. A delta over 4, as in the next check, overlaps the base and leaves no gap.
    EXPECT_EQ(verdict({base, delta(ca, 6)}), kUnknown);
    EXPECT_EQ(verdict({base, delta(ca, 4, entryFor(leaf))}), kRevoked);
    // The base has run out, but a current delta over its number brings it up to date.
    EXPECT_EQ(verdict({crlBy(ca, {.extensions = announced, .nextUpdate = -60}), delta(ca, 5)}), 0);

    // The delta's removal, reason 8, lifts a hold, reason 6, but not a revocation for a
    // compromised key, reason 1.
    const auto removedAfter = [&](char code) {
        return verdict({crlBy(ca, {.entries = entryFor(leaf, reason(code)), .extensions = announced}),
                        delta(ca, 5, entryFor(leaf, reason(8)))});
    };
    EXPECT_EQ(removedAfter(6), 0);
    EXPECT_EQ(removedAfter(1), kRevoked);
}

TEST_F(Crls, RevokedOutranksUnknownAndEachUnknownIsNamed) {
    // The root's list is left out, so the CA's status is unknown while the leaf's is revoked, and
    // the firmer finding is the one reported.
    EXPECT_EQ(Engine({root.der()}, {ca.der()}, {crlBy(ca, {.entries = entryFor(leaf)})}).validate(leaf.der()),
              kRevoked);

    const Engine engine({root.der()}, {ca.der()});
    // The engine has no lists at all, so the check is asked for explicitly.
    engine.settings().revocationChecking = true;
    EXPECT_EQ(engine.validate(leaf.der()), kUnknown);
    for (const char* subject : {"[Subject=]CN=CA", "[Subject=]CN=leaf.example"}) {
        EXPECT_NE(engine.settings().unknownRevocationSubjectNames.view().find(subject), ZOVString::npos);
    }
}

TEST_F(Crls, ARevokedCaCertificateGivesWayToItsReplacement) {
    const Ders crls = {crlBy(root, {.entries = entryFor(ca)}), crlBy(ca)};
    // The replacement has the CA's name and keys in a certificate of its own, so it verifies the
    // leaf and the CA's list alike, while the root's entry lists just the first certificate.
    const Identity replacement = makeIdentity("CN=CA", &root, caExtensions(), keysOf(ca));
    EXPECT_EQ(Engine({root.der()}, {ca.der()}, crls).validate(leaf.der()), kRevoked);
    EXPECT_EQ(Engine({root.der()}, {ca.der(), replacement.der()}, crls).validate(leaf.der()), 0);
}

TEST_F(Crls, EndlessDistributionPointsLeaveTheStatusUnknown) {
    const HttpServer server(httpReply("no CRL"));
    std::string names;
    // All 200 names belong to a single distribution point, so a limit that counts points and not
    // names would not stop the requests.
    for (int i = 0; i < 200; ++i) names += tlv(0x86, server.url("/" + std::to_string(i)));
    const std::string points = tlv(0x30, tlv(0x30, tlv(0xA0, tlv(0xA0, names))));

    ZOVHttpDataSource web(nullptr, false, 0);
    const Engine engine({root.der()}, {ca.der()}, {crlBy(root)});
    engine.settings().getCrlDSList()->insert(&web);
    EXPECT_EQ(engine.validate(makeLeaf(ca, "CN=x", extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints, points)).der()),
              kUnknown);
    EXPECT_FALSE(engine.settings().unknownRevocationSubjectNames.empty());
    // The fetching stops after 64 of the 200 names, and the unsettled status is reported instead
    // of an endless search.
    EXPECT_EQ(server.requests().size(), 64U);
}

TEST_F(Crls, DistributionPointsAreFollowedOnlyOnAVerifiedPath) {
    // The responder looks the files up by reference at each request, so they can be filled in
    // after the server has started, once its URLs are known. The map is declared first and so
    // outlives the server.
    std::map<std::string, std::string> files;
    HttpServer server(
        HttpServer::Responder([&](const HttpRequest& request) { return httpReply(files[request.target]); }));
    const std::string points = pointsAt({server.url("/broken"), server.url("/crl"), server.url("/spare")});
    const Identity good = makeLeaf(ca, "CN=good", points), revoked = makeLeaf(ca, "CN=revoked", points);
    files["/broken"] = "no CRL";
    // The fetched base announces a delta at an address of its own, so a verdict takes both files.
    // The revoked certificate is listed in the delta alone.
    files["/crl"] = crlBy(ca, {.extensions = number(1) + pointsAt({server.url("/delta")}, kFreshestCrl)});
    files["/delta"] = crlBy(ca, {.entries = entryFor(revoked), .extensions = number(2) + deltaOver(1)});

    ZOVHttpDataSource web(nullptr, false, 0);
    // The engine is given no list of the CA's, so the leaf's status can come only from the web
    // source, which is shared by the engines so that the server counts all requests.
    const auto verdictWith = [&](const std::string& rootCrl, const std::string& certificate) {
        const Engine engine({root.der()}, {ca.der()}, {rootCrl});
        engine.settings().getCrlDSList()->insert(&web);
        return engine.validate(certificate);
    };
    EXPECT_EQ(verdictWith(crlBy(root), makeLeaf(makeCa("CN=CA"), "CN=forged", points).der()),
              ZOVVAL_ERR_SIGNATURE_MISMATCH);
    EXPECT_EQ(verdictWith(crlBy(root), endingAt(timeIn(-60), good, ca)), ZOVVAL_ERR_CERT_EXPIRED);
    EXPECT_EQ(verdictWith(crlBy(root, {.entries = entryFor(ca)}), good.der()), kRevoked);
    // The bad signature, the expired certificate and the revoked CA each settle the verdict before
    // the leaf's points are followed, so addresses in an unproven certificate cause no traffic.
    EXPECT_EQ(server.requests().size(), 0U);

    EXPECT_EQ(verdictWith(crlBy(root), good.der()), 0);
    // The three requests are for /broken, /crl and /delta. The useless reply does not end the
    // search, and /spare is not needed once /crl has answered.
    EXPECT_EQ(server.requests().size(), 3U);
    EXPECT_EQ(verdictWith(crlBy(root), revoked.der()), kRevoked);
}

}  // namespace
