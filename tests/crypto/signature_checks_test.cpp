// Whether certificates and requests are signed, and whether two keys are a pair.
#include "support/expect.h"
#include "support/forwarding.h"
#include "support/test_provider.h"
#include "vector_keys.h"

#include "internal/x509/exactencoding.h"

#include <zov/pkcs/pkcs10.h>
#include <zov/x509/x509.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace zovtest;
using Kry = ZOVKRYUtility;

struct Certificate : ZOVASNx509Certificate {
    explicit Certificate(const std::string& ber) { EXPECT_EQ(readInto(*this, ber), 0); }
};

Certificate pkits(const std::string& name) { return Certificate(readFile(pkitsPath("certs/" + name + ".crt"))); }

TEST(SignatureChecks, PkitsSignatureCases) {
    const struct {
        const char* subject;
        const char* issuer;
        bool isSigned;
    } cases[] = {
        {"GoodCACert", "TrustAnchorRootCertificate", true},
        {"ValidCertificatePathTest1EE", "GoodCACert", true},
        {"BadSignedCACert", "TrustAnchorRootCertificate", false},
        {"InvalidCASignatureTest2EE", "BadSignedCACert", true},
        {"InvalidEESignatureTest3EE", "GoodCACert", false},
        {"DSACACert", "TrustAnchorRootCertificate", true},
        {"ValidDSASignaturesTest4EE", "DSACACert", true},
        {"InvalidDSASignatureTest6EE", "DSACACert", false},
        // The wrong issuer, one with the wrong kind of key, and one whose key cannot be used by itself.
        {"ValidCertificatePathTest1EE", "TrustAnchorRootCertificate", false},
        {"ValidCertificatePathTest1EE", "DSACACert", false},
        {"ValidDSAParameterInheritanceTest5EE", "DSAParametersInheritedCACert", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Kry::isSignedBy(pkits(row.subject), pkits(row.issuer), nullptr), row.isSigned) << row.subject;
    }
}

TEST(SignatureChecks, SelfSignedNeedsBothTheNameAndTheKey) {
    for (const std::string& file : caCertificateFiles()) {
        EXPECT_TRUE(Kry::isSelfSigned(Certificate(pemBodies(readFile(file)).at(0)), nullptr)) << file;
    }
    EXPECT_FALSE(Kry::isSelfSigned(pkits("BasicSelfIssuedNewKeyOldWithNewCACert"), nullptr));

    const TestProvider provider("empty");
    EXPECT_FALSE(Kry::isSelfSigned(pkits("GoodCACert"), &provider));
    EXPECT_TRUE(provider.takeRequests().empty());
}

// Hands each RSA verification's data to the provider's own, noting whether it came marked secure.
class SecrecyRecorder final : public ForwardingFactory {
public:
    ZOVKRYAlgorithmFactory* duplicate() const override { return new SecrecyRecorder; }
    ZOVKRYVerificationAlgorithm* make_SHA256WithRSA_VerificationAlgorithm(const ZOVKRYKey& key) const override {
        return new Recording(ForwardingFactory::make_SHA256WithRSA_VerificationAlgorithm(key), secure);
    }
    mutable std::vector<bool> secure;

private:
    struct Recording final : ZOVKRYVerificationAlgorithm {
        Recording(ZOVKRYVerificationAlgorithm* inner, std::vector<bool>& seen) : inner(inner), seen(seen) {}
        bool verifyData(const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) override {
            seen.push_back(data.isSecure());
            return inner->verifyData(data, signature);
        }
        void verifyDataInit() override { inner->verifyDataInit(); }
        void verifyDataUpdate(const ZOVASNCBuffer& data) override { inner->verifyDataUpdate(data); }
        bool verifyDataFinal(const ZOVASNCBuffer& signature) override { return inner->verifyDataFinal(signature); }
        std::unique_ptr<ZOVKRYVerificationAlgorithm> inner;
        std::vector<bool>& seen;
    };
};

// A secure certificate's signed part reaches the provider marked secure, as its encoding is; one read as it is
// signed is checked in the octets that it was read from.
TEST(SignatureChecks, TheSignedPartKeepsTheCertificatesSecrecy) {
    const std::string der = readFile(pkitsPath("certs/GoodCACert.crt"));
    const Certificate issuer = pkits("TrustAnchorRootCertificate");
    for (const ZOVASNSecurityType security : {ASN_NORMAL, ASN_SECURE}) {
        ZOVASNx509Certificate subject(security);
        ASSERT_EQ(readInto(subject, der), 0);
        const SecrecyRecorder provider;
        EXPECT_TRUE(Kry::isSignedBy(subject, issuer, &provider));
        EXPECT_EQ(provider.secure, std::vector<bool>{security == ASN_SECURE}) << security;
    }
}

// Self-signed certificates whose signed part is not DER.
class OddEncodings : public testing::Test {
protected:
    // With the fixture's key unless another encoding of a key is given.
    std::string signedWith(std::string_view versionHex, const std::string& extensions, std::string key = {}) const {
        if (key.empty()) key = derOf(key_.publicInfo);
        const std::string algorithm = fromHex("300A 0608 2A8648CE3D040302");
        const std::string time = tlv(0x17, "300101000000Z");
        const std::string tbs = tlv(0x30, fromHex(versionHex) + fromHex("020101") + algorithm + commonNameDer("odd") +
                                              tlv(0x30, time + time) + commonNameDer("odd") + key +
                                              (extensions.empty() ? "" : tlv(0xA3, tlv(0x30, extensions))));
        const ZOVBuffer signature = Kry::signData_ECDSAWithSHA256(key_.privateKey(), viewOf(tbs), nullptr);
        return tlv(0x30, tbs + algorithm + tlv(0x03, '\0' + bytesOf(signature)));
    }

    static constexpr std::string_view kV3 = "A003020102";
    const VectorKey key_ = VectorKey::ec();
};

TEST_F(OddEncodings, AnExplicitFalseVerifiesEvenAfterItIsLost) {
    const std::string constraints = tlv(0x30, fromHex("0603551D13 010100 04023000"));
    for (const char* keyIdentifier : {"0603551D0E 0403040101", "0603551D0E 010100 0403040101"}) {
        const std::string received = signedWith(kV3, constraints + tlv(0x30, fromHex(keyIdentifier)));
        const std::string stored = derOf(Certificate(received));
        EXPECT_NE(stored, received);
        EXPECT_TRUE(Kry::isSelfSigned(Certificate(stored), nullptr)) << keyIdentifier;
    }
}

TEST_F(OddEncodings, OthersVerifyOnlyAsReceived) {
    // An explicit v1, and TRUE written as 01.
    for (const std::string& received :
         {signedWith("A003020100", ""), signedWith(kV3, tlv(0x30, fromHex("0603551D13 010101 04023000")))}) {
        EXPECT_TRUE(Kry::isSelfSigned(Certificate(received), nullptr));
        EXPECT_FALSE(Kry::isSelfSigned(Certificate(derOf(Certificate(received))), nullptr));
    }
}

// Counts the verifications of ECDSA with SHA-256 that it hands to the default provider.
class CountingProvider final : public ForwardingFactory {
public:
    ZOVKRYAlgorithmFactory* duplicate() const override { return new CountingProvider; }
    ZOVKRYVerificationAlgorithm* make_ECDSAWithSHA256_VerificationAlgorithm(const ZOVKRYKey& key) const override {
        ++verifications;
        return ForwardingFactory::make_ECDSAWithSHA256_VerificationAlgorithm(key);
    }
    mutable int verifications = 0;
};

// The attempts keep their order (the DER, the DEFAULTs written out, the octets received), and a form with the octets
// of one that failed is not checked again.
TEST_F(OddEncodings, EachFormIsCheckedOnce) {
    const std::string plain = signedWith(kV3, "");
    std::string forged = plain;
    forged.back() ^= 1;
    // TRUE written as 01, and an explicit FALSE: what was signed is not DER.
    const std::string odd = signedWith(kV3, tlv(0x30, fromHex("0603551D13 010101 04023000")));
    const std::string lost = signedWith(kV3, tlv(0x30, fromHex("0603551D13 010100 04023000")));
    const struct {
        std::string der;
        bool isSigned;
        int verifications;
    } cases[] = {{plain, true, 1},
                 {forged, false, 1},
                 // The DER, and then the octets received.
                 {odd, true, 2},
                 {derOf(Certificate(odd)), false, 1},
                 // The DER, and then the FALSE put back.
                 {lost, true, 2},
                 {derOf(Certificate(lost)), true, 2}};
    for (const auto& row : cases) {
        const CountingProvider provider;
        const Certificate certificate(row.der);
        EXPECT_EQ(Kry::isSelfSigned(certificate, &provider), row.isSigned);
        EXPECT_EQ(provider.verifications, row.verifications) << &row - cases;
    }
}

// The saved bytes are told from what was read by a hash, which takes them sixteen at a time: a change in the first
// step, in the middle or among the last few octets, made in place, leaves the length as it was.
TEST_F(OddEncodings, SavedBytesChangedInPlaceVouchForNothing) {
    const std::string received = signedWith(kV3, tlv(0x30, fromHex("0603551D13 010101 04023000")));
    const std::size_t length = Certificate(received).tbsCertificate.savedEncoding.size();
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
        Certificate changed(received);
        ASSERT_TRUE(Kry::isSelfSigned(changed, nullptr));
        changed.tbsCertificate.savedEncoding.data[at] ^= 1;
        EXPECT_FALSE(Kry::isSelfSigned(changed, nullptr)) << at;
        EXPECT_EQ(bytesOf(zov::exactEncoding(changed)), derOf(changed)) << at;
    }
}

// The length octets of the bytes as signed stand before the algorithm and the signature, and their number depends on
// both: signatures of every length up to 300 octets take the whole past 255 octets, where its length needs one more.
TEST_F(OddEncodings, TheBytesAsSignedHaveTheLengthOfTheirWhole) {
    const std::string signedPart(zov::asText(Certificate(signedWith(kV3, "")).tbsCertificate.savedEncoding.bytes()));
    const std::string algorithm = fromHex("300A 0608 2A8648CE3D040302");
    for (std::size_t length = 0; length < 300; ++length) {
        const std::string received = tlv(0x30, signedPart + algorithm + tlv(0x03, '\0' + std::string(length, 'x')));
        EXPECT_EQ(bytesOf(zov::exactEncoding(Certificate(received))), received) << length;
    }
}

ZOVASNTBSCertificate& signedPartAbove(ZOVASNObject* inside) {
    while (!dynamic_cast<ZOVASNTBSCertificate*>(inside)) inside = inside->get_parent();
    return *static_cast<ZOVASNTBSCertificate*>(inside);
}

ZOVASNSubjectPublicKeyInfo& keyAbove(ZOVASNObject* inside) { return signedPartAbove(inside).subjectPublicKeyInfo; }

void readAgain(ZOVASNx509Certificate& certificate) {
    ZOVASNBuffer again;
    ASSERT_EQ(certificate.write(again), 0);
    ASSERT_EQ(readInto(certificate, zov::asText(again.bytes())), 0);
}

// Until it changes, a certificate's bytes as signed are those that it was read from; after any change, however deep
// and by whatever road, they are what it has become, and the signature no longer holds for it.
TEST_F(OddEncodings, TheReceivedBytesDoNotVouchForChangedFields) {
    const Certificate other(signedWith(kV3, ""));
    const auto firstExtension = [](Certificate& changed) -> ZOVASNx509Extension& {
        return *changed.tbsCertificate.extensions.value.begin();
    };
    const auto flipLast = [](auto& leaf) {
        unsigned char* octets = nullptr;
        unsigned int length = 0;
        ASSERT_EQ(leaf.get_value(octets, length), 0);
        octets[length - 1] ^= 1;
    };
    const std::function<void(Certificate&)> changes[] = {
        [](Certificate& changed) { ASSERT_EQ(readInto(changed.tbsCertificate.subject, commonNameDer("evil")), 0); },
        [](Certificate& changed) { ASSERT_EQ(changed.tbsCertificate.serialNumber.set_value(2L), 0); },
        // Four levels down.
        [&](Certificate& changed) { ASSERT_EQ(firstExtension(changed).critical.set_value(true), 0); },
        // Through the pointers that the getters hand out.
        [&](Certificate& changed) { flipLast(changed.tbsCertificate.serialNumber); },
        [&](Certificate& changed) { flipLast(firstExtension(changed).extnValue); },
        [](Certificate& changed) { changed.tbsCertificate.signature.algorithm.emptyi(); },
        [](Certificate& changed) {
            unsigned int* arcs = nullptr;
            unsigned int count = 0;
            ASSERT_EQ(changed.tbsCertificate.signature.algorithm.get_value(arcs, count), 0);
            ++arcs[count - 1];
        },
        // By a hook while the certificate is read again.
        [](Certificate& changed) {
            changed.tbsCertificate.serialNumber.set_postread(
                [](ZOVASNObject* serial, ZOVASNCBuffer&, int) { static_cast<ZOVASNInteger*>(serial)->set_value(9L); });
            ZOVASNBuffer again;
            ASSERT_EQ(changed.write(again), 0);
            ASSERT_EQ(readInto(changed, zov::asText(again.bytes())), 0);
        },
        // By an ANY's hook while the certificate is read again, on fields that have been read already by then.
        [](Certificate& changed) {
            changed.tbsCertificate.signature.parameters.set_preparse(
                [](ZOVASNAny* parameters) { return signedPartAbove(parameters).serialNumber.set_value(9L); });
            readAgain(changed);
        },
        [](Certificate& changed) {
            changed.tbsCertificate.subjectPublicKeyInfo.algorithm.parameters.set_preparse([](ZOVASNAny* parameters) {
                return readInto(signedPartAbove(parameters).subject, commonNameDer("evil"));
            });
            readAgain(changed);
        },
        // By an ANY's hook in the first write after it is set, on a field that the write has already put out.
        [](Certificate& changed) {
            static bool done;
            done = false;
            changed.tbsCertificate.signature.parameters.set_preencode([](ZOVASNAny* parameters) {
                return std::exchange(done, true) ? 0 : signedPartAbove(parameters).serialNumber.set_value(9L);
            });
            ZOVASNBuffer written;
            ASSERT_EQ(changed.write(written), 0);
            ASSERT_TRUE(done);
        },
        // The signed part and the signature of another certificate, under this one's fields.
        [&](Certificate& changed) {
            changed.tbsCertificate.savedEncoding.assign(other.tbsCertificate.savedEncoding.bytes());
            ASSERT_EQ(readInto(changed.signatureValue, derOf(other.signatureValue)), 0);
        },
    };
    // An encoding that fails, as for an identifier without arcs, is as good as none.
    const auto quietly = [](const auto& make) {
        try {
            return make();
        } catch (const ZOVException&) {
            return decltype(make())();
        }
    };
    // With and without an explicit FALSE, which DER would leave out.
    for (const char* constraints : {"0603551D13 04023000", "0603551D13 010100 04023000"}) {
        const std::string received = signedWith(kV3, tlv(0x30, fromHex(constraints)));
        const Certificate issuer(received);
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            Certificate changed(received);
            ASSERT_TRUE(Kry::isSignedBy(changed, issuer, nullptr));
            EXPECT_EQ(zov::asText(zov::exactEncoding(changed).bytes()), received);
            // A name's octets as read stand for its DER only until the certificate changes; then it is encoded.
            const ZOVASNx500Name* const names[] = {&changed.tbsCertificate.issuer, &changed.tbsCertificate.subject};
            for (const ZOVASNx500Name* name : names) {
                const auto asRead = zov::derAsRead(*name);
                ASSERT_TRUE(asRead);
                EXPECT_EQ(zov::asText(*asRead), derOf(*name));
                ZOVBuffer encoded;
                EXPECT_EQ(zov::derAsReadOrEncoded(*name, encoded).data(), asRead->data());
                EXPECT_EQ(encoded.size(), 0u);
            }
            changes[i](changed);
            for (const ZOVASNx500Name* name : names) {
                EXPECT_FALSE(zov::derAsRead(*name)) << constraints << i;
                ZOVBuffer encoded;
                EXPECT_EQ(zov::asText(zov::derAsReadOrEncoded(*name, encoded)), derOf(*name)) << constraints << i;
                EXPECT_EQ(encoded.size(), derOf(*name).size()) << constraints << i;
            }
            EXPECT_FALSE(quietly([&] { return Kry::isSignedBy(changed, issuer, nullptr); })) << constraints << i;
            EXPECT_EQ(quietly([&] { return std::string(zov::asText(zov::exactEncoding(changed).bytes())); }),
                      quietly([&] { return derOf(changed); }))
                << constraints << i;
        }
    }
}

// A key made from a certificate's subjectPublicKeyInfo borrows the octets that the signed part was read from only while
// they are the key as it stands. After a change by any road, the key is the one that the certificate now holds.
TEST_F(OddEncodings, AKeyFromACertificateIsItsKeyAsItStands) {
    using Info = ZOVASNSubjectPublicKeyInfo;
    const std::string received = signedWith(kV3, tlv(0x30, fromHex("0603551D13 04023000")));
    const std::string publicDer = run("openssl pkey -pubout -outform DER -in " + key_.file);
    const Certificate rsaSigned = pkits("GoodCACert");
    const std::string point = '\x04' + std::string(64, '\x5A');
    const auto flipLast = [](unsigned char* octets, unsigned int length) { octets[length - 1] ^= 1; };
    struct Change {
        const char* label;
        std::function<void(Certificate&)> make;
        bool asReadAfter = false;
        bool keyStays = false;  // The tree's key ends as received.
    };
    const Change changes[] = {
        {"key set",
         [&](Certificate& c) {
             ASSERT_EQ(c.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.set_value(viewOf(point)), 0);
         }},
        {"identifier set",
         [](Certificate& c) {
             ASSERT_EQ(c.tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm.set_value(ZOVASNOID::VALUE_RSA), 0);
         }},
        {"key through its pointer",
         [&](Certificate& c) {
             unsigned char* bits = nullptr;
             unsigned int count = 0;
             ASSERT_EQ(c.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.get_value(bits, count), 0);
             flipLast(bits, count / 8);
         }},
        {"parameters through their pointer",
         [&](Certificate& c) {
             unsigned char* octets = nullptr;
             unsigned int length = 0;
             ASSERT_EQ(c.tbsCertificate.subjectPublicKeyInfo.algorithm.parameters.get_value(octets, length), 0);
             flipLast(octets, length);
         }},
        {"emptied", [](Certificate& c) { c.tbsCertificate.subjectPublicKeyInfo.empty(); }},
        {"read alone",
         [](Certificate& c) {
             ASSERT_EQ(readInto(c.tbsCertificate.subjectPublicKeyInfo, derOf(VectorKey::rsa().publicInfo)), 0);
         }},
        {"a key's hook on reading again",
         [&](Certificate& c) {
             c.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.set_postread(
                 [](ZOVASNObject* key, ZOVASNCBuffer&, int) {
                     static_cast<ZOVASNBitString*>(key)->set_value(viewOf("\x04\x01"));
                 });
             readAgain(c);
         }},
        // The read then gives the key that was received, but a hook ran while the part was read.
        {"a hook before the key is read again",
         [](Certificate& c) {
             c.tbsCertificate.subjectPublicKeyInfo.set_preread([](ZOVASNObject* info, ZOVASNCBuffer&) {
                 keyAbove(info).algorithm.algorithm.set_value(ZOVASNOID::VALUE_RSA);
             });
             readAgain(c);
         },
         false, true},
        {"a hook before a later field is read again",
         [](Certificate& c) {
             c.tbsCertificate.extensions.set_preread([](ZOVASNObject* extensions, ZOVASNCBuffer&) {
                 keyAbove(extensions).subjectPublicKey.set_value(viewOf("\x04\x01"));
             });
             readAgain(c);
         }},
        // On a field that comes after the signed part, once the part has been read.
        {"a later field's hook on reading again",
         [](Certificate& c) {
             c.signatureValue.set_postread([](ZOVASNObject* signature, ZOVASNCBuffer&, int) {
                 auto& certificate = *static_cast<ZOVASNx509Certificate*>(signature->get_parent());
                 certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.set_value(viewOf("\x04\x01"));
             });
             readAgain(c);
         }},
        {"an ANY's hook in the first write",
         [](Certificate& c) {
             static bool done;
             done = false;
             c.tbsCertificate.subjectPublicKeyInfo.algorithm.parameters.set_preencode([](ZOVASNAny* parameters) {
                 return std::exchange(done, true) ? 0
                                                  : keyAbove(parameters).subjectPublicKey.set_value(viewOf("\x04\x01"));
             });
             ZOVASNBuffer written;
             ASSERT_EQ(c.write(written), 0);
             ASSERT_TRUE(done);
         }},
        // The tree stays as read while the octets that the key would borrow change under it.
        {"saved octets of the key changed in place",
         [](Certificate& c) {
             ZOVASNBuffer& saved = c.tbsCertificate.savedEncoding;
             const std::string key = derOf(c.tbsCertificate.subjectPublicKeyInfo);
             const std::size_t at = std::string_view(zov::asText(saved.bytes())).find(key);
             ASSERT_NE(at, std::string_view::npos);
             saved.data[at + key.size() - 1] ^= 1;
         },
         false, true},
        {"another certificate's signed part assigned",
         [&](Certificate& c) { c.tbsCertificate.savedEncoding.assign(rsaSigned.tbsCertificate.savedEncoding.bytes()); },
         false, true},
        {"another certificate read", [&](Certificate& c) { ASSERT_EQ(readInto(c, derOf(rsaSigned)), 0); }, true},
    };
    // An encoding that fails, as of an emptied key, gives no key either way.
    const auto quietly = [](const auto& make) {
        try {
            return make();
        } catch (const ZOVException&) {
            return std::string("(thrown)");
        }
    };
    for (const Change& change : changes) {
        Certificate changed(received);
        const Info& info = changed.tbsCertificate.subjectPublicKeyInfo;
        EXPECT_EQ(zov::asText(zov::derAsRead(info)), publicDer);
        const ZOVKRYKey asRead(info);
        EXPECT_EQ(bytesOf(asRead.getKeyBlob()), publicDer);
        EXPECT_TRUE(asRead.getKeyBlob().isSensitiveData());
        change.make(changed);
        EXPECT_EQ(!zov::derAsRead(info).empty(), change.asReadAfter) << change.label;
        const std::string written = quietly([&] { return derOf(info); });
        EXPECT_EQ(written == publicDer, change.keyStays) << change.label;
        EXPECT_EQ(quietly([&] { return bytesOf(ZOVKRYKey(info).getKeyBlob()); }), written) << change.label;
    }
    // A key read in a form that writing changes is written, in its header or in its content (a padding bit set), as is
    // a key read alone, which keeps no octets.
    std::string paddingSet = publicDer;
    paddingSet[publicDer.size() - 66] = '\x01';
    paddingSet.back() |= 1;
    for (const std::string& odd : {fromHex("3081") + publicDer.substr(1), paddingSet}) {
        const Certificate certificate(signedWith(kV3, "", odd));
        const Info& info = certificate.tbsCertificate.subjectPublicKeyInfo;
        EXPECT_TRUE(zov::derAsRead(info).empty());
        EXPECT_NE(derOf(info), odd);
        const ZOVKRYKey written(info);
        EXPECT_EQ(bytesOf(written.getKeyBlob()), derOf(info));
        EXPECT_TRUE(written.getKeyBlob().isSensitiveData());
    }
    ZOVASNSubjectPublicKeyInfo alone;
    ASSERT_EQ(readInto(alone, publicDer), 0);
    EXPECT_TRUE(zov::derAsRead(alone).empty());
    EXPECT_EQ(bytesOf(ZOVKRYKey(alone).getKeyBlob()), publicDer);
}

// The key is taken from where its own read found it within the signed part, whatever lies before it: no version, or a
// version whose length octets DER would not give, moves it. The same certificate read again takes it from its new
// place.
TEST_F(OddEncodings, AKeyIsTakenFromWhereItWasRead) {
    const std::string publicDer = derOf(key_.publicInfo);
    Certificate certificate(signedWith(kV3, ""));
    for (const std::string_view version : {"", "A08103020102", "A00402810102", "A003020102"}) {
        ASSERT_EQ(readInto(certificate, signedWith(version, "")), 0) << version;
        const ZOVASNSubjectPublicKeyInfo& info = certificate.tbsCertificate.subjectPublicKeyInfo;
        EXPECT_EQ(zov::asText(zov::derAsRead(info)), publicDer) << version;
        EXPECT_EQ(bytesOf(ZOVKRYKey(info).getKeyBlob()), publicDer) << version;
    }
}

// A key's hook may hand its read another view: the part's read then fails, and no place past the part's octets is
// noted for the key.
TEST_F(OddEncodings, AKeyReadFromAnotherViewIsNotTakenFromThePart) {
    static std::string elsewhere;
    elsewhere = derOf(key_.publicInfo) + std::string(200, '\0');
    Certificate certificate(signedWith(kV3, ""));
    certificate.tbsCertificate.subjectPublicKeyInfo.set_preread([](ZOVASNObject*, ZOVASNCBuffer& in) {
        in.data = reinterpret_cast<unsigned char*>(elsewhere.data());
        in.data_len = static_cast<unsigned int>(elsewhere.size());
    });
    EXPECT_NE(readInto(certificate, signedWith(kV3, "")), 0);
    EXPECT_TRUE(zov::derAsRead(certificate.tbsCertificate.subjectPublicKeyInfo).empty());
}

TEST(SignatureChecks, RequestsAgreeWithOpenssl) {
    int good = 0;
    for (const char* name : {"rsa_sha1", "rsa_sha256", "dsa_sha1", "ec_sha256", "challenge", "invalid_signature"}) {
        const std::string file = vectorPath("x509/requests/") + name + ".pem";
        const bool expected =
            tryRun("openssl req -verify -noout -in " + file + " 2>&1").output.find("verify OK") != std::string::npos;
        good += expected;
        ZOVASNCertificationRequest request;
        ASSERT_EQ(readInto(request, pemBodies(readFile(file)).at(0)), 0) << name;
        EXPECT_EQ(Kry::isCertReqSigned(request, nullptr), expected) << name;
        ASSERT_EQ(readInto(request.certificationRequestInfo.subject, commonNameDer("evil")), 0);
        EXPECT_FALSE(Kry::isCertReqSigned(request, nullptr)) << name;
    }
    EXPECT_EQ(good, 5);

    ZOVASNCertificationRequest unknownAlgorithm;
    ASSERT_EQ(readInto(unknownAlgorithm, readFile(vectorPath("x509/requests/rsa_md4.der"))), 0);
    EXPECT_FALSE(Kry::isCertReqSigned(unknownAlgorithm, nullptr));
    EXPECT_FALSE(Kry::isCertReqSigned(ZOVASNCertificationRequest(), nullptr));
}

TEST(KeyPairCheck, IsTrueOnlyForSigningKeysThatBelongTogether) {
    const auto rsa = VectorKey::rsa();
    const auto ec = VectorKey::ec();
    for (const ZOVKRYKeyPair& pair : {rsa.pair(), ec.pair(), VectorKey::dsa().pair()}) {
        EXPECT_TRUE(Kry::checkKeyPair(pair, nullptr));
    }
    EXPECT_FALSE(Kry::checkKeyPair({rsa.publicKey(), VectorKey("rsa_pss_2048.pem").privateKey()}, nullptr));
    EXPECT_FALSE(Kry::checkKeyPair({rsa.publicKey(), ec.privateKey()}, nullptr));
    EXPECT_FALSE(
        Kry::checkKeyPair({Kry::generateKeyPair_ECDSA(256, nullptr).getPublicKey(), ec.privateKey()}, nullptr));
    EXPECT_FALSE(Kry::checkKeyPair(Kry::generateKeyPair_DH(2048, nullptr), nullptr));
}

TEST(KeyPairCheck, FallsBackToSha1OnlyWhereThatIsAnotherAlgorithm) {
    const ZOVKRYKeyPair rsa = VectorKey::rsa().pair();
    const ZOVKRYAlgorithmFactory* const real = Kry::getDefaultAlgorithmFactory();
    const TestProvider provider("sha1", [&](std::string_view maker) -> ZOVKRYAlgorithm* {
        if (maker == "make_SHA1WithRSA_SignatureAlgorithm") {
            return real->make_SHA1WithRSA_SignatureAlgorithm(rsa.getPrivateKey());
        }
        if (maker == "make_SHA1WithRSA_VerificationAlgorithm") {
            return real->make_SHA1WithRSA_VerificationAlgorithm(rsa.getPublicKey());
        }
        return nullptr;
    });
    EXPECT_TRUE(Kry::checkKeyPair(rsa, &provider));
    EXPECT_EQ(provider.takeRequests().front(), "make_SHA256WithRSA_SignatureAlgorithm");
    EXPECT_FALSE(Kry::checkKeyPair(VectorKey::dsa().pair(), &provider));
    EXPECT_ZOV_THROW(Kry::checkKeyPair(VectorKey::ec().pair(), &provider), ZOVKRYException,
                     ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
}

}  // namespace
