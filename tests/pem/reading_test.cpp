// Opening a PEM store: blocks, labels, keys and pairs.
#include "fixtures.h"
#include "pem/items.h"
#include "support/forging.h"
#include "support/genpkey.h"
#include "support/heapwatch.h"

#include <zov/x509/keystructures.h>

#include <sstream>

using namespace zovtest;

namespace {

std::string keyPem(const Identity& identity) { return pemOf("PRIVATE KEY", identity.keyDer()); }

TEST(PemReading, CaBundleGivesWhatOpensslListsInEveryForm) {
    const TempDir dir;
    std::string text;
    for (const std::string& file : caCertificateFiles()) text += readFile(file);
    dir.write("bundle", text);
    dir.run("openssl crl2pkcs7 -nocrl -certfile bundle -out pem && openssl pkcs7 -in pem -outform DER -out der");
    const Strings listed = pemBodies(dir.run("openssl pkcs7 -in pem -print_certs"));
    ASSERT_GT(listed.size(), 100U);

    EXPECT_EQ(certificatesIn(pemFromFile(dir / "bundle")), listed);
    dir.write("mime", "MIME-Version: 1.0\nContent-Type: application/pkcs7-mime; smime-type=certs-only\n\n" +
                          dir.run("openssl base64 -in der"));
    for (const char* form : {"pem", "der", "mime"}) {
        const Strings found = certificatesIn(bundleFromFile(dir / form));
        EXPECT_TRUE(std::is_permutation(found.begin(), found.end(), listed.begin(), listed.end())) << form;
    }
}

TEST(PemReading, KeysOfEveryFormPairAndSurviveARewrite) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:2048");
    const TempDir& dir = rsa.dir;
    const std::string certificate = dir.run("openssl req -x509 -key key -subj /CN=rsa");
    const ZOVCertItem other = itemOf(makeCa().der());
    for (const std::string form :
         {"rsa -traditional", "rsa -traditional -aes128", "rsa -traditional -aes192", "rsa -traditional -aes256",
          "rsa -traditional -des3", "rsa -traditional -des-ede-cbc",
          "rsa -traditional -des -provider legacy -provider default",
          "rsa -traditional -rc2-cbc -provider legacy -provider default", "pkcs8 -topk8 -nocrypt",
          "pkcs8 -topk8 -v1 PBE-SHA1-3DES"}) {
        SCOPED_TRACE(form);
        const std::string path =
            dir.write("store", certificate + dir.run("openssl " + form + " -in key -passout pass:secret"));
        {
            ZOVPemDataStore store = pemFromFile(path);
            EXPECT_EQ(labelsIn<ZOVKeyCertItem>(store), Strings{"CN=rsa"});
            EXPECT_EQ(store.insertItem(other), 1);
        }
        EXPECT_EQ(pemBodies(dir.run("openssl pkey -in store -passin pass:secret")), Strings{rsa.privateDer});
        EXPECT_EQ(labelsIn<ZOVKeyCertItem>(pemFromFile(path)), Strings{"CN=rsa"});
    }
}

TEST(PemReading, PairsAndLabels) {
    const Identity a = makeCa("CN=a");
    const Identity b = makeCa("CN=b");
    const Identity namesake = makeCa("CN=a");
    const std::string suffixed = "CN=a:" + toHex(zov::asText(namesake.tbs().serialNumber.bytes()));
    const std::string crl = pemOf("CRL", derOf(*makeCrl(a)));
    const std::string junk = pemOf("PRIVATE KEY", "junk") + pemOf("X509 CERTIFICATE", b.der());
    const struct {
        std::string text;
        Strings certificates, pairs, crls;
        size_t keys;
    } cases[] = {
        {"before\r\n" + a.pem() + "after", {"given"}, {}, {}, 0},
        {pemOf("OTHER", a.der()), {"given"}, {}, {}, 0},
        {a.pem() + namesake.pem() + b.pem(), {"CN=a", suffixed, "CN=b"}, {}, {}, 0},
        {a.pem() + keyPem(a), {}, {"given"}, {}, 0},
        {a.pem() + junk + keyPem(a), {}, {"given"}, {}, 0},
        {keyPem(a) + a.pem(), {}, {"CN=a"}, {}, 0},
        {a.pem() + keyPem(a) + namesake.pem(), {"CN=a"}, {"CN=a"}, {}, 0},
        {a.pem() + keyPem(b), {"CN=a"}, {}, {}, 1},
        {keyPem(namesake) + keyPem(b) + keyPem(a) + keyPem(a) + a.pem() + b.pem(), {}, {"CN=b", "CN=a"}, {}, 2},
        {crl, {}, {}, {"given"}, 0},
        {a.pem() + crl + pemOf("X509 CRL", derOf(*makeCrl(b))) + keyPem(a), {}, {"CN=a"}, {"PEMCRL", "PEMCRL"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const ZOVPemDataStore store = pemFromBytes(c.text, "given");
        EXPECT_EQ(labelsIn<ZOVCertItem>(store), c.certificates);
        EXPECT_EQ(labelsIn<ZOVKeyCertItem>(store), c.pairs);
        EXPECT_EQ(labelsIn<ZOVCrlItem>(store), c.crls);
        EXPECT_EQ(labelsIn<ZOVKeyItem>(store).size(), c.keys);
        EXPECT_EQ(store.isEmpty(), c.text == crl);
    }

    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE);
    const std::string label = labelsIn<ZOVKeyItem>(pemFromBytes(keyPem(a), "given")).at(0);
    EXPECT_TRUE(label.starts_with("PEMPrivateKey:") && label.size() == 46) << label;
    EXPECT_EQ(trace.texts(), Strings{"unmatched private keys found"});
}

TEST(PemReading, CrlThatOpensslWritesIsReadAndRewrittenForOpenssl) {
    const TempDir dir;
    dir.run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key -subj /CN=ca -out ca");
    dir.write("ca.cnf", "[ca]\ndefault_ca = d\n[d]\ndatabase = index\ndefault_md = sha256\ndefault_crl_days = 1\n");
    dir.write("index", "");
    const std::string crl = dir.run("openssl ca -gencrl -config ca.cnf -keyfile key -cert ca");
    ASSERT_TRUE(crl.starts_with("-----BEGIN X509 CRL-----\n")) << crl;
    const std::string path = dir.write("store", dir.read("ca") + crl);
    {
        ZOVPemDataStore store = pemFromFile(path);
        const std::vector<ZOVCrlItem> crls = itemsIn<ZOVCrlItem>(store);
        ASSERT_EQ(crls.size(), 1U);
        EXPECT_EQ(bytesOf(crls[0].getCrlDER()), pemBodies(crl).at(0));
        EXPECT_EQ(store.insertItem(itemOf(makeCa().der())), 1);
    }
    EXPECT_NE(readFile(path).find(crl), std::string::npos) << readFile(path);
    EXPECT_EQ(dir.run("openssl crl -in store -CAfile ca -noout 2>&1"), "verify OK\n");
    EXPECT_EQ(itemsIn<ZOVCrlItem>(pemFromFile(path)).size(), 1U);
}

TEST(PemReading, KeyThatCannotSignHereSpoilsNothing) {
    const Identity other = makeCa("CN=other");
    const std::string rest = other.pem() + pemOf("X509 CRL", derOf(*makeCrl(other)));
    const GenpkeyPair stranger("RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_primes:3");
    const struct {
        std::string algorithm;
        bool pairs;
    } cases[] = {
        {"ED25519", false},
        {"ED448", false},
        {"RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_primes:3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm);
        const GenpkeyPair mine(c.algorithm);
        const std::string certificate = mine.dir.run("openssl req -x509 -key key -subj /CN=mine");
        const std::string key = mine.dir.read("key");
        for (const std::string& text : {certificate + key + rest, key + certificate + rest}) {
            const ZOVPemDataStore store = pemFromBytes(text);
            EXPECT_EQ(labelsIn<ZOVKeyCertItem>(store), c.pairs ? Strings{"CN=mine"} : Strings{});
            EXPECT_EQ(labelsIn<ZOVCertItem>(store), c.pairs ? Strings{"CN=other"} : (Strings{"CN=mine", "CN=other"}));
            EXPECT_EQ(itemsIn<ZOVKeyItem>(store).size(), c.pairs ? 0U : 1U);
            EXPECT_EQ(itemsIn<ZOVCrlItem>(store).size(), 1U);
        }
        const ZOVPemDataStore unrelated = pemFromBytes(certificate + pemOf("PRIVATE KEY", stranger.privateDer) + rest);
        EXPECT_EQ(labelsIn<ZOVCertItem>(unrelated), (Strings{"CN=mine", "CN=other"}));
        EXPECT_EQ(itemsIn<ZOVKeyItem>(unrelated).size(), 1U);
    }
}

// A key that cannot be made here pairs by the modulus and exponent that open its RSAPrivateKey (RFC 8017, A.1.2),
// read from within the SEQUENCE in either length form: integers after a SEQUENCE that ends early, or within one whose
// length runs past the octets, state nothing.
TEST(PemReading, AnRsaKeyStatesTheIntegersWithinItsSequence) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:1024");
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    ASSERT_EQ(readInto(info, rsa.privateDer), 0);
    ZOVASNSubjectPublicKeyInfo publicKey;
    ASSERT_EQ(readInto(publicKey, rsa.publicDer), 0);
    // RSAPublicKey ::= SEQUENCE { modulus, publicExponent }: its content is the two integers.
    const std::string stated(zov::asText(publicKey.subjectPublicKey.bytes()));
    const std::string integers = stated.substr(stated[1] & 0x80 ? 2 + (stated[1] & 0x7F) : 2);
    const std::string version = tlv(0x02, std::string(1, '\0'));
    const std::string sequence = tlv(0x30, version + integers);
    // One octet more than there is, in the last length octet of the long form that so long a content takes.
    ASSERT_EQ(sequence[1] & 0x80, 0x80);
    std::string overrun = sequence;
    ASSERT_NE(++overrun[1 + (sequence[1] & 0x7F)], 0);
    const struct {
        const char* what;
        std::string rsaPrivateKey;
        bool pairs;
    } cases[] = {
        {"well-formed", sequence, true},
        {"indefinite", "\x30\x80" + version + integers + std::string(2, '\0'), true},
        {"trailing", tlv(0x30, version) + integers, false},
        {"truncated", overrun, false},
        {"indefinite, unclosed", "\x30\x80" + version + integers, false},
        {"another modulus", tlv(0x30, version + tlv(0x02, "\x01\x01") + tlv(0x02, "\x03")), false},
    };
    const ZOVPemDataStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZOVASNPrivateKeyInfo key(ASN_SECURE);
        const std::string der = tlv(0x30, version + derOf(info.privateKeyAlgorithm) + tlv(0x04, c.rsaPrivateKey));
        ASSERT_EQ(readInto(key, der), 0);
        EXPECT_EQ(store.isPrivateComponentOf(publicKey, key), c.pairs);
    }
}

// The PKCS#8 of an EC key whose ECPrivateKey states `point`, or no point if it is empty (RFC 5915, 3).
std::string ecKeyStating(const Identity& identity, std::string_view point) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    ZOVASNECPrivateKey key(ASN_SECURE);
    EXPECT_EQ(readInto(info, identity.keyDer()), 0);
    EXPECT_EQ(readInto(key, zov::asText(info.privateKey.bytes())), 0);
    std::string content = tlv(0x02, "\x01") + tlv(0x04, zov::asText(key.privateKey.bytes()));
    if (key.parameters.is_present()) content += derOf(key.parameters);
    if (!point.empty()) content += tlv(0xA1, tlv(0x03, '\0' + std::string(point)));
    return tlv(0x30, tlv(0x02, std::string(1, '\0')) + derOf(info.privateKeyAlgorithm) + tlv(0x04, tlv(0x30, content)));
}

std::string pointOf(const Identity& identity) {
    return std::string(zov::asText(identity.tbs().subjectPublicKeyInfo.subjectPublicKey.bytes()));
}

// However the keys stand to their certificates, each pairs with the first certificate left that is its own: whether it
// is found by its modulus or point, stated no point, stated that of another key, or has no certificate at all.
TEST(PemReading, KeysPairAlikeInEveryOrder) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:1024");
    const ZOVKRYKeyPair rsaKeys(rsa.publicKey, rsa.privateKey);
    std::vector<Identity> identities;
    std::vector<std::string> keys;
    for (int n = 0; n < 24; ++n) {
        identities.push_back(makeIdentity("CN=" + std::to_string(n), nullptr, {}, n == 0 ? rsaKeys : makeKeys()));
        keys.push_back(identities.back().keyDer());
    }
    keys[1] = ecKeyStating(identities[1], "");
    keys[2] = ecKeyStating(identities[2], pointOf(identities[3]));
    keys[3] = ecKeyStating(identities[3], pointOf(identities[3]));
    // A second certificate of the first key, which the first takes, and a key without a certificate.
    const Identity again = makeIdentity("CN=again", nullptr, {}, rsaKeys);
    const std::string stranger = pemOf("PRIVATE KEY", makeIdentity("CN=stranger", nullptr).keyDer());

    std::string beside, certificates, inOrder = stranger, reversed;
    for (size_t n = 0; n < identities.size(); ++n) {
        const std::string key = pemOf("PRIVATE KEY", keys[n]);
        beside += identities[n].pem() + key;
        certificates += identities[n].pem();
        inOrder += key;
        reversed.insert(0, key);
    }
    beside += again.pem() + stranger;
    certificates += again.pem();
    reversed += stranger;

    Strings expectedPairs;
    for (size_t n = 0; n < 24; ++n) expectedPairs.push_back("CN=" + std::to_string(n));
    std::sort(expectedPairs.begin(), expectedPairs.end());
    const std::string orders[] = {beside, inOrder + certificates, certificates + inOrder, reversed + certificates,
                                  certificates + reversed};
    for (const std::string& text : orders) {
        SCOPED_TRACE(&text - orders);
        const ZOVPemDataStore store = pemFromBytes(text);
        Strings pairs = labelsIn<ZOVKeyCertItem>(store);
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, expectedPairs);
        EXPECT_EQ(labelsIn<ZOVCertItem>(store), Strings{"CN=again"});
        EXPECT_EQ(itemsIn<ZOVKeyItem>(store).size(), 1U);
    }
}

TEST(PemReading, RejectedCertificateIsNoTrustAnchor) {
    const TempDir dir;
    const Identity good = makeCa("CN=good");
    dir.write("bad", makeCa("CN=bad").pem());
    const std::string rejected = dir.run("openssl x509 -in bad -addreject anyExtendedKeyUsage -trustout");
    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE);
    EXPECT_EQ(certificatesIn(pemFromBytes(rejected + good.pem())), Strings{good.der()});
    EXPECT_EQ(trace.texts(), Strings{"ignore _BASE64CERT"});
}

TEST(PemReading, KeyThatCannotBeDecryptedIsDropped) {
    const GenpkeyPair ec("EC -pkeyopt group:P-256");
    const std::string certificate = ec.dir.run("openssl req -x509 -key key -subj /CN=ec");
    const auto withHeaders = [](const std::string& headers) {
        return pemOf("RSA PRIVATE KEY", std::string(32, 'x')).insert(32, "Proc-Type: 4,ENCRYPTED\n" + headers + "\n");
    };
    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE);
    const Strings keys = {ec.dir.run("openssl pkcs8 -topk8 -v1 PBE-SHA1-3DES -in key -passout pass:other"),
                          withHeaders("DEK-Info: AES-256-CBC,0011223344556677\n"),
                          withHeaders("DEK-Info: DES-EDE3-CBC,00\n"),
                          withHeaders("DEK-Info: DES-EDE-CBC,0011223344556677\n"),
                          withHeaders("DEK-Info: IDEA-CBC,00\n"),
                          withHeaders("")};
    for (const std::string& key : keys) {
        EXPECT_EQ(labelsIn<ZOVCertItem>(pemFromBytes(certificate + key)), Strings{"CN=ec"}) << key;
    }
    EXPECT_EQ(timesTraced(trace, "ignore _BASE64ENCPRIVKEY"), std::ssize(keys));
    EXPECT_EQ(timesTraced(trace, "unknown:IDEA-CBC,00"), 1);
    EXPECT_ZOV_THROW(pemFromBytes(certificate + withHeaders("DEK-Info: DES-CBC,001\n")), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT);
}

TEST(PemReading, WhatIsNoPemFailsOrFallsBackOnOneCertificate) {
    const Identity ca = makeCa();
    for (const std::string& text :
         Strings{"", "text\n", ca.der(), pemOf("CERTIFICATE", "junk"), pemOf("X509 CERTIFICATE", ca.der()),
                 ca.pem() + "-----BEGIN CERTIFICATE-----\n", ca.pem() + ca.pem().replace(40, 1, "*")}) {
        EXPECT_ZOV_THROW(pemFromBytes(text), ZOVException, ZOV_ERR_INVALID_DATA, "not PEM encoding") << text;
    }

    const TempDir dir;
    ZOVString image(ca.der());
    EXPECT_EQ(labelsIn<ZOVCertItem>(ZOVPemDataStore(passwordOf(""), image, "given", true)), Strings{"CN=Test CA"});
    EXPECT_EQ(certificatesIn(pemFromFile(dir.write("der", ca.der()))), Strings{ca.der()});
    EXPECT_THROW(pemFromFile(dir.write("empty", "")), ZOVASNException);
    EXPECT_THROW(pemFromFile(dir.write("cut", ca.pem() + ca.pem().substr(0, 99))), ZOVASNException);
    for (const std::string& path : {dir / "missing", dir.path()}) {
        EXPECT_ZOV_THROW(pemFromFile(path), ZOVException, ZOV_ERR_INVALID_DATA, "not PEM or binary encoding");
    }
}

// Only a SEQUENCE of the long or indefinite length form is taken for DER before any PEM block in it; a text, UTF-8
// included, never is.
TEST(PemReading, OnlyALongSequenceIsTakenForDerFirst) {
    const std::string text = "0\xC3\xA9 " + std::string(100, 'x');
    const std::pair<std::string, bool> cases[] = {{fromHex("3080 0000"), true},
                                                  {fromHex("308105 0203010001"), true},
                                                  {fromHex("30820100"), true},
                                                  {fromHex("3084 00000010"), true},
                                                  {fromHex("3005 0203010001"), false},
                                                  {fromHex("3181 05"), false},
                                                  {fromHex("30"), false},
                                                  {"", false},
                                                  {"-----BEGIN", false},
                                                  {text.substr(0, 5), false},
                                                  {text, false}};
    for (const auto& [input, isLong] : cases) {
        EXPECT_EQ(zov::pem::isLongSequence(zov::asBytes(input)), isLong) << toHex(input);
    }
}

TEST(PemReading, StreamIsReadToItsEnd) {
    const Identity ca = makeCa();
    std::istringstream in(ca.pem() + std::string(40000, '\n') + keyPem(ca));
    ZOVPemDataStore store;
    store.ZOVPemDataStore_is(passwordOf(""), in, "given");
    EXPECT_EQ(labelsIn<ZOVKeyCertItem>(store), Strings{"given"});

    // The one item of a second reading may be gone into a pair.
    std::istringstream more(ca.pem());
    ZOVPemDataStore withKey = pemFromBytes(keyPem(ca));
    withKey.ZOVPemDataStore_is(passwordOf(""), more, "given");
    EXPECT_EQ(labelsIn<ZOVKeyCertItem>(withKey), Strings{"CN=Test CA"});
}

// A CRL is decoded to be vouched for, and its item holds the bytes as they came: it is not encoded again, nor, when
// it is not DER, decoded a second time to see whether its bytes still stand.
TEST(PemReading, ACrlIsKeptWithoutBeingEncodedAgain) {
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
    std::string entries;
    for (int i = 0; i < 100; ++i) entries += entryFor(leaf);
    // A CRL number whose `critical FALSE` is spelled out, which DER leaves out.
    const std::string crl =
        crlBy(ca, {.entries = entries, .extensions = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"))});
    const std::string text = pemOf("X509 CRL", crl);
    const HeapWatch watch(entries);
    const ZOVPemDataStore store = pemFromBytes(text);
    // At most the body as decoded from base64, and the CRL decoded from it, are let go.
    EXPECT_LE(watch.leaks(), 2);
    const std::vector<ZOVCrlItem> items = itemsIn<ZOVCrlItem>(store);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(bytesOf(items[0].getCrlDER()), crl);
}

TEST(PemReading, NoKeyIsLeftInFreedMemory) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:1024");
    const std::string plain = rsa.dir.run("openssl rsa -traditional -in key");
    const std::string text = plain + rsa.dir.run("openssl rsa -traditional -aes128 -in key -passout pass:secret") +
                             rsa.dir.read("key") + pemOf("EC PRIVATE KEY", pemBodies(plain).at(0));
    const ZOVCertItem item = itemOf(makeCa().der());
    for (const std::string& secret : {pemBodies(plain).at(0).substr(200, 24), plain.substr(320, 24)}) {
        const std::string path = rsa.dir.write("store", text);
        const HeapWatch watch(secret);
        pemFromFile(path).insertItem(item);
        EXPECT_EQ(watch.leaks(), 0);
    }
}

}  // namespace
