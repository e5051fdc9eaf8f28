// The PKCS #7 store.
#include "fixtures.h"

using namespace zovtest;

namespace {

ZOVP7DataStore bundleFromDer(std::string_view der, const char* label = nullptr) { return {viewOf(der), label, false}; }

TEST(Bundle, ChainInAnyOrderComesRootFirst) {
    const Identity root = makeCa("CN=root");
    const Identity upper = makeCa("CN=upper", &root);
    const Identity lower = makeCa("CN=lower", &upper);
    Strings chain = {root.der(), upper.der(), lower.der(), makeLeaf(lower, "CN=leaf").der()};
    const std::string x = makeCa("CN=x").der();
    const std::string y = makeCa("CN=y").der();
    std::sort(chain.begin(), chain.end());
    do {
        EXPECT_EQ(labelsIn<ZOVCertItem>(bundleFromDer(bundleOf(chain[0] + y + chain[1] + chain[2] + x + chain[3]))),
                  (Strings{"CN=root", "CN=upper", "CN=lower", "CN=leaf", "CN=y", "CN=x"}));
    } while (std::next_permutation(chain.begin(), chain.end()));

    // Of two that fit, the later one in the bundle joins.
    const std::string first = makeLeaf(root, "CN=first").der();
    EXPECT_EQ(labelsIn<ZOVCertItem>(bundleFromDer(bundleOf(root.der() + first + upper.der()), "given")),
              (Strings{"CN=root", "CN=upper", "CN=first"}));
    EXPECT_EQ(labelsIn<ZOVCertItem>(bundleFromDer(bundleOf(first), "given")), Strings{"given"});
}

TEST(Bundle, WhatIsNoBundleIsRefused) {
    const TempDir dir;
    dir.write("cert", makeCa().pem());
    const auto made = [&](const std::string& how) { return dir.run("openssl cms -in cert -outform DER " + how); };
    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::EXCEPTION);
    EXPECT_ZOV_THROW(bundleFromDer(made("-data_create")), ZOVException, 571002, "pkcs7");
    EXPECT_ZOV_THROW(bundleFromDer(made("-digest_create")), ZOVASNException, 0x04E80016);
    dir.run("openssl req -x509 -newkey rsa:1024 -noenc -keyout key -subj /CN=to -out to");
    EXPECT_ZOV_THROW(bundleFromDer(made("-encrypt -aes128 to")), ZOVASNException, 0x04E80016);
    EXPECT_EQ(trace.texts(), (Strings{"pkcs7.contentType unknown", "PKCS7DigestedDataID not supported",
                                      "PKCS7EnvelopedDataID not supported"}));
    EXPECT_ZOV_THROW(bundleFromDer(bundleOf("")), ZOVASNException, 0x04E80016);
    EXPECT_ZOV_THROW(bundleFromDer(fromHex("3009 06032a0304 a002 0500")), ZOVASNException, 0x04E80012);

    ZOVString empty;
    EXPECT_ZOV_THROW(ZOVP7DataStore(empty, nullptr, true), ZOVException, 0, "0 length");
    EXPECT_ZOV_THROW(bundleFromFile(dir.write("empty", "")), ZOVException, 0, "0 length file");
    EXPECT_ZOV_THROW(bundleFromFile(dir / "missing"), ZOVException, -1, dir / "missing");
    EXPECT_THROW(bundleFromFile(dir / "cert"), ZOVASNException);
}

TEST(Bundle, RewriteIsDerWithTheBytesThatWereRead) {
    const TempDir dir;
    const Strings all = {withExplicitDefault(makeCa("CN=z")), makeCa("CN=a").der(), withExplicitDefault(makeCa())};
    const std::string path = dir.write("bundle", "note\n" + pemOf("PKCS7", bundleOf(all[0] + all[1])));
    {
        const std::unique_ptr<ZOVDataStore> copy(bundleFromFile(path).duplicate());
        EXPECT_TRUE(copy->isKindOf("ZOVP7DataStore") && !copy->isKindOf("ZOVPemDataStore"));
        EXPECT_EQ(copy->insertItem(itemOf(all[0])), 0);
        EXPECT_EQ(copy->insertItem(itemOf(all[2])), 1);
    }
    std::string expected = bundleOf(all[0] + all[1] + all[2]);
    expected[expected.find(fromHex("2a864886f70d010701")) + 8] = 2;
    EXPECT_EQ(toHex(readFile(path)), toHex(expected));
    EXPECT_EQ(pemBodies(dir.run("openssl pkcs7 -inform DER -in bundle -print_certs")), all);
    EXPECT_EQ(certificatesIn(bundleFromFile(path)), all);
}

// A certificate that is not all DER is held as encoding it anew gives it, but for its signed part, which is kept as it
// was read; one that is DER is held as it was read.
TEST(Bundle, CertificatesInBerAreHeldInDerButForTheirSignedPart) {
    const Identity ca = makeCa("CN=ca");
    const std::string other = makeCa("CN=other").der();
    for (const std::string& der : {ca.der(), withExplicitDefault(ca)}) {
        const std::string content = der.substr(4);
        const std::string algorithm = derOf(ca.certificate->signatureAlgorithm);
        std::string longAlgorithm = content;
        longAlgorithm.replace(content.rfind(algorithm), 2, fromHex("3081") + algorithm[1]);
        const Strings forms = {fromHex("308300") + der.substr(2), tlv(0x30, longAlgorithm),
                               fromHex("3080") + content + fromHex("0000")};
        for (const std::string& form : forms) {
            SCOPED_TRACE(toHex(form.substr(0, 8)));
            EXPECT_EQ(certificatesIn(bundleFromDer(bundleOf(form + other))), (Strings{der, other}));
            EXPECT_EQ(certificatesIn(bundleFromDer(bundleOf(other + form))), (Strings{other, der}));
        }
    }
}

TEST(Bundle, FileThatARewriteWouldCutRefusesInsertion) {
    const TempDir dir;
    const Identity ca = makeCa();
    dir.write("signer", ca.pem() + pemOf("PRIVATE KEY", ca.keyDer()));
    const std::string bare = bundleOf(ca.der());
    dir.write("bare", bare);
    const ZOVCertItem item = itemOf(makeCa("CN=new").der());
    const Strings inputs = {bundleOf(ca.der(), "", tlv(0xA1, derOf(*makeCrl(ca)))),
                            bundleOf(ca.der(), tlv(0xA0, tlv(0x04, "content"))),
                            dir.run("openssl smime -sign -signer signer -in signer -outform DER"),
                            dir.run("echo text | openssl smime -sign -signer signer"),
                            dir.run("echo text | openssl smime -sign -signer signer -nodetach -stream"),
                            pemOf("PKCS7", bare) + ca.pem(),
                            pemOf("PKCS7", bare) + ca.pem().substr(0, 99),
                            pemOf("PKCS7", bare) + "glued" + ca.pem(),
                            "glued" + ca.pem() + pemOf("PKCS7", bare),
                            "Content-Type: application/pkcs7-mime\n\n" + dir.run("openssl base64 -in bare") + ca.pem(),
                            bare + bare};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(&input - inputs.data());
        const std::string path = dir.write("bundle", input);
        EXPECT_EQ(certificatesIn(bundleFromFile(path)), Strings{ca.der()});
        EXPECT_ZOV_THROW(zov::owned(bundleFromFile(path).duplicate())->insertItem(item), ZOVException, 574009);
        EXPECT_EQ(readFile(path), input);
    }
    EXPECT_EQ(bundleFromDer(inputs[0]).insertItem(item), 1) << "without a file nothing can be lost";
    EXPECT_ZOV_THROW(ZOVP7DataStore(viewOf(bare), nullptr, true).insertItem(item), ZOVException, 574009, "read only");
}

}  // namespace
