// The PKCS #12 codec and store against the files and the readers of OpenSSL, GnuTLS, NSS and PKITS.
#include "store_fixture.h"

#include <algorithm>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

// Files made by one side are read by the other: command line tools write what the codec and the
// store read, and the reverse. SetUp of Pkcs12Interop first extracts pair.pem, which the export
// command below needs, and the sample objects give the expected certificate and key. Keys are
// compared after decryption, because the encrypted forms depend on random salts. Files that cannot
// be read have to be refused and left untouched.
const std::string kOpensslRead = "openssl pkcs12 -legacy -passin pass:password -nodes -in ";
const std::string kOpensslWrite = "openssl pkcs12 -export -passout pass:password -in pair.pem -name pair ";

// The 405 files, in shares that CTest runs side by side.
constexpr std::size_t kShares = 5;
// The parameter is the index of the first file of a share, which then takes every fifth one: share
// 0 gets files 0, 5, 10 and so on, 81 in all.
class Pkcs12Pkits : public testing::TestWithParam<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(Share, Pkcs12Pkits, testing::Range<std::size_t>(0, kShares));

TEST_P(Pkcs12Pkits, GivesTheLabelCertificateAndKeyThatOpensslGives) {
    const std::vector<std::string> files = listFiles(pkitsPath("pkcs12"), ".p12");
    // An incomplete set of files would otherwise pass unnoticed, as the loop would just be
    // shorter.
    ASSERT_EQ(files.size(), 405U);
    for (std::size_t i = GetParam(); i < files.size(); i += kShares) {
        SCOPED_TRACE(files[i]);
        const Store store(storePassword(), files[i].c_str(), true);
        const auto pairs = all<ZOVKeyCertItem>(store);
        ASSERT_EQ(pairs.size(), 1U);

        const std::string expected = run(kOpensslRead + files[i]);
        // The line break makes the whole name count, not just its beginning.
        EXPECT_TRUE(contains(expected, "friendlyName: " + textOf(pairs[0]) + "\n"));
        EXPECT_EQ(pemBodies(expected), (std::vector{certificateIn(pairs[0]), keyIn(pairs[0])}));
    }
}

class Pkcs12Interop : public testing::Test, protected Samples {
protected:
    // The commands run inside the scratch directory, so pair.pem can be named without a path.
    void SetUp() override { dir.run(kOpensslRead + pkitsPath("pkcs12/GoodCACert.p12") + " -out pair.pem"); }

    void expectThePair(const std::string& file, Profile* profile = nullptr) {
        ZOVASNPFX pfx;
        ASSERT_EQ(decode(pfx, file, profile), 0);
        ASSERT_EQ(pfx.certificates.size(), 1U);
        // The key may be in the clear or shrouded, depending on the options that the file was made
        // with.
        ASSERT_EQ(pfx.privateKeys.size() + pfx.encryptedPrivateKeys.size(), 1U);
        EXPECT_EQ(derOf(pfx.certificates[0]->certificate), derOf(certificate));
        EXPECT_EQ(nameOf(*pfx.certificates[0]), "pair");

        ZOVASNPrivateKeyInfo found(ASN_SECURE);
        readInto(found, pfx.privateKeys.size() > 0 ? derOf(pfx.privateKeys[0]->privateKey)
                                                   : unshrouded(*pfx.encryptedPrivateKeys[0]));
        // Only the inner key is compared, so a difference in the other fields of PrivateKeyInfo
        // does not matter.
        EXPECT_EQ(derOf(found.privateKey), derOf(key.privateKey));

        // The same bytes are opened a second time through the store, which has to join the
        // certificate and the key into one pair.
        ZOVString image(file);
        EXPECT_EQ(summary(Store(storePassword(), image, true)), "pair:pair");
    }

    TempDir dir;
};

TEST_F(Pkcs12Interop, ReadsOpensslFilesAndReportsTheirProtection) {
    // With no encryption the algorithm is 0 and the iteration count keeps the value that Profile
    // starts with. -iter 3 sets both counts, and -nomaciter brings that of the MAC down to 1.
    const struct {
        std::string options;
        int encAlg;
        long encIter;
        int macAlg;
        long macIter;
    } cases[] = {
        {"", 153, 2048, 98, 2048},
        {"-certpbe PBE-SHA1-3DES -macalg sha256 -iter 3", 150, 3, 99, 3},
        {"-certpbe PBE-SHA1-RC4-128 -macalg sha512 -nomaciter", 148, 2048, 101, 1},
        {"-certpbe NONE -keypbe NONE -macalg md5", 0, Profile().encIter, 87, 2048},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.options);
        Profile profile;
        expectThePair(dir.run(kOpensslWrite + "-legacy " + each.options), &profile);
        EXPECT_EQ(std::tuple(int{profile.encAlg}, profile.encIter, int{profile.macAlg}, profile.macIter),
                  std::tuple(each.encAlg, each.encIter, each.macAlg, each.macIter));
    }
}

// The six schemes of RFC 7292, appendix C, each for the certificate and the key of one file. Their identifiers end in
// 1 to 6, in this order.
TEST_F(Pkcs12Interop, AStoreReadsEverySchemeOfPkcs12ForCertificatesAndKeys) {
    const char* const schemes[] = {"PBE-SHA1-RC4-128", "PBE-SHA1-RC4-40",  "PBE-SHA1-3DES",
                                   "PBE-SHA1-2DES",    "PBE-SHA1-RC2-128", "PBE-SHA1-RC2-40"};
    for (int last = 1; const char* scheme : schemes) {
        SCOPED_TRACE(scheme);
        const std::string file =
            dir.run(kOpensslWrite + "-legacy -certpbe " + scheme + " -keypbe " + scheme + " -iter 3");
        ZOVASNPFX pfx;
        Profile profile;
        ASSERT_EQ(decode(pfx, file, &profile), 0);
        // The constants follow the order of the schemes: the first, RC4-128, is the 148 of the
        // test above, and the sixth, RC2-40, is 153. The counter goes up in the check of the key's
        // identifier, so this line has to come before it.
        EXPECT_EQ(int{profile.encAlg}, ZOVASNOID::pkcs12OfflineTransportMode + last);
        ASSERT_EQ(pfx.encryptedPrivateKeys.size(), 1U);
        EXPECT_EQ(derOf(pfx.encryptedPrivateKeys[0]->encryptedPrivateKey.encryptionAlgorithm.algorithm),
                  oid(kPkcs + "0C010" + std::to_string(last++)));

        ZOVString image(file);
        const auto pairs = all<ZOVKeyCertItem>(Store(storePassword(), image, true));
        ASSERT_EQ(pairs.size(), 1U);
        EXPECT_EQ(textOf(pairs[0]), "pair");
        EXPECT_EQ(certificateIn(pairs[0]), derOf(certificate));
        EXPECT_EQ(keyIn(pairs[0]), derOf(key));
    }
}

TEST_F(Pkcs12Interop, ReadsCerttoolFiles) {
    dir.run(
        "openssl pkey -in pair.pem -traditional -out key.pem && "
        "certtool --to-p12 --pkcs-cipher 3des-pkcs12 --load-certificate pair.pem --load-privkey key.pem "
        "--p12-name pair --password password --outder --outfile out.p12");
    expectThePair(dir.read("out.p12"));
}

TEST_F(Pkcs12Interop, Pk12utilImportsThePbes2ProfileAndItsIndefiniteLengthExportIsRead) {
    ZOVASNPFX pfx;
    // This replaces the sample's shrouded key with one under PBES2, so it has to run before
    // addPair puts it into the file.
    ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVASNOID::PKCS5_PBES2, key, viewOf(kPassword), shrouded, nullptr);
    addPair(pfx);
    dir.write("in.p12", encode(pfx, {ZOVASNOID::PKCS5_PBES2, 1024, ZOVASNOID::SHA384DigestAlgorithm, 1024}));
    dir.run("certutil -N -d sql:. --empty-password && pk12util -i in.p12 -d sql:. -W password");

    const std::string cipher = "'PKCS #12 V2 PBE With SHA-1 And 3KEY Triple DES-CBC'";
    dir.run("pk12util -o out.p12 -n pair -d sql:. -W password -c " + cipher + " -C " + cipher);
    // 30 80 is a SEQUENCE of indefinite length. If pk12util wrote a definite length, this test
    // would no longer cover that form, so it stops here.
    ASSERT_EQ(toHex(dir.read("out.p12").substr(0, 2)), "3080");
    expectThePair(dir.read("out.p12"));
}

// The certificates of PKITS in one content of OpenSSL's, large enough to be decrypted in many pieces.
TEST_F(Pkcs12Interop, ReadsEveryCertificateOfALargeOpensslFile) {
    const std::string certificates = pkitsPath("certs");
    const std::string listed = dir.run("ls " + certificates + " | head -150");
    std::vector<std::string> ders;
    std::string pem;
    // Each round takes one file name up to its line break, and the search ends when no further
    // break is found.
    for (std::size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
        ders.push_back(readFile(certificates + "/" + listed.substr(at, end - at)));
        pem += pemOf("CERTIFICATE", ders.back());
    }
    dir.write("many.pem", pem);
    const std::string file =
        dir.run("openssl pkcs12 -export -nokeys -legacy -certpbe PBE-SHA1-3DES -passout pass:password -in many.pem");
    // The size has to exceed 4 * 32 * 1024 = 131072 bytes for the content to count as large.
    ASSERT_GT(file.size(), 4 * 32 * 1024U);

    ZOVASNPFX pfx;
    ASSERT_EQ(decode(pfx, file), 0);
    ASSERT_EQ(pfx.certificates.size(), ders.size());
    // The order has to be kept too, as the certificates are compared by position.
    for (std::size_t i = 0; i < ders.size(); ++i) EXPECT_EQ(derOf(pfx.certificates[i]->certificate), ders[i]);
}

TEST_F(Pkcs12Interop, OpensslAndCerttoolReadWhatIsWritten) {
    ZOVASNPFX pfx;
    addAll(pfx);
    const std::pair<int, int> cases[] = {{150, 98}, {153, 102}, {148, 99}, {147, 100}, {150, 101}, {150, 87}};
    for (const auto& [encAlg, macAlg] : cases) {
        SCOPED_TRACE(testing::Message() << encAlg << ' ' << macAlg);
        dir.write("out.p12", encode(pfx, {ZOVASNOID::Type(encAlg), 1024, ZOVASNOID::Type(macAlg), 1024}));
        const std::string text = dir.run(kOpensslRead + "out.p12");
        // The same key comes out twice, because addAll stores it once shrouded and once in the
        // clear. The CRL is not among what OpenSSL prints, so it is left to certtool below.
        EXPECT_EQ(pemBodies(text), (std::vector{derOf(key), derOf(key), derOf(certificate), derOf(anchor)}));
        // 69 64 is the key id "id" in hex.
        EXPECT_TRUE(contains(text, "friendlyName: pair\n    localKeyID: 69 64"));
        // The attribute that marks a trusted certificate is printed as a number or by name,
        // depending on the OpenSSL in use.
        EXPECT_TRUE(contains(text, "2.16.840.1.113894.746875.1.1") || contains(text, "Trusted key usage"));
    }

    dir.write("out.p12", encode(pfx));
    // tryRun hands back the exit status, so that a failure can be shown with the tool's output.
    const CommandResult info = dir.tryRun("certtool --p12-info --inder --infile out.p12 --password password 2>&1");
    EXPECT_EQ(info.status, 0) << info.output;
    for (const std::string& der : {derOf(certificate), derOf(anchor), derOf(crl)}) {
        EXPECT_EQ(std::ranges::count(pemBodies(info.output), der), 1);
    }
}

TEST_F(Pkcs12Interop, OpensslAndCerttoolReadAStoreAfterEachKindOfChange) {
    const Identity ca = makeCa(), leaf = makeLeaf(ca), spare = makeCa("CN=Spare");
    const ZOVKRYKeyPair pending = makeKeys();
    const ZOVKRYKey rsa(key);
    Store store(storePassword(), (dir / "store.p12").c_str(), false);

    const auto expectReadable = [&](const std::string& password, bool withSpare) {
        // There is no -legacy here, unlike in kOpensslRead: a store that was created new must not
        // need OpenSSL's old ciphers.
        const auto bodies = pemBodies(dir.run("openssl pkcs12 -nodes -in store.p12 -passin pass:" + password));
        // The seven bodies that stay are the three keys and three certificates looked up below and
        // one that is only counted. The spare certificate is the eighth.
        EXPECT_EQ(bodies.size(), withSpare ? 8U : 7U);
        for (const std::string& der : {derOf(key), leaf.keyDer(), bytesOf(pending.getPrivateKey().getKeyBlob())}) {
            EXPECT_EQ(std::ranges::count(bodies, der), 1);
        }
        const auto listed = pemBodies(dir.run("certtool --p12-info --inder --infile store.p12 --password " + password));
        // The certificates are looked for in the output of both tools, the keys above only in that
        // of OpenSSL, which is told to decrypt them.
        for (const auto& found : {bodies, listed}) {
            for (const std::string& der : {derOf(certificate), leaf.der(), ca.der()}) {
                EXPECT_EQ(std::ranges::count(found, der), 1);
            }
            EXPECT_EQ(std::ranges::count(found, spare.der()), withSpare);
        }
    };
    store.insertItem(ZOVKeyCertItem(keyItem(rsa, "rsa"), ZOVCertItem(certificate, labelDer("rsa"))));
    store.insertItem(pairItem(leaf, "ec"));
    store.insertItem(certItem(ca, "ca"));
    store.insertItem(requestItem(pending, "pending"));
    store.insertItem(certItem(spare, "spare"));
    expectReadable(kPassword, true);
    store.deleteItem(certItem(spare, "spare"));
    expectReadable(kPassword, false);
    // OpenSSL has to open the keys with the new password afterwards, so the change must reach the
    // shrouded keys and not just the MAC.
    store.setPassword(storePassword(), passwordOf("another"));
    expectReadable("another", false);
}

TEST_F(Pkcs12Interop, Pk12utilImportsAStoreOfThePbes2Profile) {
    Store store(storePassword(), (dir / "store.p12").c_str(), false, {}, true);
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
    store.insertItem(ZOVKeyCertItem(keyItem(ZOVKRYKey(key), "rsa"), ZOVCertItem(certificate, labelDer("rsa"))));
    store.insertItem(pairItem(leaf, "ec"));
    store.insertItem(certItem(ca, "ca"));
    const std::string keys = dir.run(
        "certutil -N -d sql:. --empty-password && pk12util -i store.p12 -d sql:. -W password && "
        "certutil -K -d sql:.");
    // The space and the line break around the labels make them match as whole names at the end of
    // a line.
    EXPECT_TRUE(contains(keys, " rsa\n") && contains(keys, " ec\n")) << keys;
}

TEST_F(Pkcs12Interop, AStoreLeavesAFileThatItCannotOpenAsItWas) {
    const std::string good = dir.run(kOpensslWrite + "-legacy");
    std::string flipped = good, zeroed = good;
    // One changed bit makes the MAC fail, which cannot be told from a wrong password and gives the
    // same code.
    flipped[good.size() / 2] ^= 1;
    // The first byte is then no longer the tag of a SEQUENCE, so decoding fails before the
    // password matters.
    zeroed[0] = 0;
    const struct {
        std::string file, password;
        int code;
    } cases[] = {
        {good, "wrong", ASN_PKCS12_BAD_PASSWORD},
        {flipped, kPassword, ASN_PKCS12_BAD_PASSWORD},
        {zeroed, kPassword, ASN_INVALID_ENCODING},
        {dir.run(kOpensslWrite + "-legacy -nomac"), kPassword, ASN_PKCS12_BAD_PASSWORD},
        {dir.run(kOpensslWrite + "-legacy -certpbe PBE-MD5-DES"), kPassword, ZOVDB_ERR_DB_READ_FAILED},
        {dir.run(kOpensslWrite), kPassword, 0},  // Standard PBES2: the code depends on the garbage that it decrypts to.
    };
    for (const auto& each : cases) {
        const std::string path = dir.write("store.p12", each.file);
        const int code = codeOf([&] { Store(passwordOf(each.password), path.c_str(), false); });
        // A 0 in the table does not mean success: it accepts any failure, whatever its code.
        EXPECT_TRUE(each.code == 0 ? code != 0 : code == each.code) << code << " instead of " << each.code;
        // The store was opened for writing, and the file still has to be the same byte for byte.
        EXPECT_EQ(readFile(path), each.file);
    }
}

// The certificates stay under the scheme that they had, and OpenSSL reads them; a new key gets triple DES.
TEST_F(Pkcs12Interop, ALegacyFileKeepsItsProfileButNoNewKeyGetsAWeakOrAReadOnlyScheme) {
    const std::pair<std::string, int> cases[] = {{"", 153},
                                                 {"-certpbe PBE-SHA1-RC4-40", 149},
                                                 {"-certpbe PBE-SHA1-2DES", 151},
                                                 {"-certpbe PBE-SHA1-RC2-128", 152}};
    for (const auto& [options, encAlg] : cases) {
        SCOPED_TRACE(options);
        ZOVString image(dir.run(kOpensslWrite + "-legacy " + options));
        const Identity added = makeCa();
        // The last argument is the one that gave a new store the PBES2 profile above, yet an
        // existing file keeps its own. The store is a temporary, so it is gone before the image is
        // decoded.
        Store(storePassword(), image, false, {}, true).insertItem(pairItem(added, "new"));
        ZOVASNPFX pfx;
        Profile profile;
        ASSERT_EQ(decode(pfx, image.view(), &profile), 0);
        EXPECT_EQ(std::tuple(int{profile.encAlg}, profile.encIter, int{profile.macAlg}, profile.macIter),
                  std::tuple(encAlg, 2048L, 98, 2048L));
        // The new key is looked up as the last of the list, behind the one that OpenSSL wrote.
        EXPECT_EQ(schemeOf(*pfx.encryptedPrivateKeys.back()), Store::DefaultEncryptionAlgorithm);

        dir.write("out.p12", std::string(image.view()));
        const auto bodies = pemBodies(dir.run(kOpensslRead + "out.p12"));
        EXPECT_EQ(std::ranges::count(bodies, derOf(certificate)), 1);
        EXPECT_EQ(std::ranges::count(bodies, added.der()), 1);
        EXPECT_EQ(std::ranges::count(bodies, added.keyDer()), 1);
    }
}

TEST_F(Pkcs12Interop, RefusesFilesWhoseItemsItCannotAllRead) {
    ZOVASNPFX pfx;
    // The unreadable certificate comes first, and the content of the key after it reads well.
    EXPECT_EQ(decode(pfx, dir.run(kOpensslWrite + "-legacy -certpbe PBE-MD5-DES")), 0x04E80021);
    // The key is delivered although the result is an error, so a caller must not take a filled
    // object for success.
    EXPECT_EQ(pfx.encryptedPrivateKeys.size(), 1U);
    EXPECT_EQ(decode(pfx, dir.run(kOpensslWrite + "-legacy -certpbe PBE-SHA1-DES")), 0x04E80021);
    // A file without a MAC offers nothing to check the password against, and this is thrown, not
    // returned as a code.
    EXPECT_ZOV_THROW(decode(pfx, dir.run(kOpensslWrite + "-legacy -nomac")), ZOVASNException, ASN_PKCS12_BAD_PASSWORD);

    // Standard PBES2 takes the raw password, so the key is wrong; now and then the padding looks right all the same.
    try {
        // A refusal may come as a code or as an exception, depending on how far the garbage can be
        // parsed, so both are accepted.
        EXPECT_NE(decode(pfx, dir.run(kOpensslWrite)), 0);
    } catch (const ZOVException& failure) {
        EXPECT_NE(failure.getError(), 0);
    }
    EXPECT_EQ(pfx.certificates.size(), 0U);
}

// OpenSSL would give SHA-3 its rate as the block size. With one block of each input, the key is a plain hash.
TEST_F(Pkcs12Interop, Sha3MacKeysUseTheBlockSizeOfSha2) {
    // 64 bytes is the block size of SHA-256, while the rate of SHA3-256 is 136. Salt and password
    // fill one block each, so neither has to be repeated or cut.
    const std::string salt(64, 's');
    const std::string password(64, 'p');
    // The input to the key derivation is the byte 3, which stands for a MAC key, repeated over a
    // block, then the salt and the password.
    dir.write("input", std::string(64, '\3') + salt + password);
    dir.write("data", "data");
    // The two hashes in a row match the iteration count of 2 set below, and their 32 bytes are the
    // whole key.
    const std::string macKey = toHex(dir.run("openssl dgst -sha3-256 -binary input | openssl dgst -sha3-256 -binary"));

    ZOVASNPFX pfx;
    pfx.macData.macSalt.set_value(zov::asBytes(salt));
    pfx.macData.iterations.set_value(2L);
    ZOVBuffer mac;
    pfx.calculateMAC(mac, bufferOf(password), ZOVASNOID::SHA3_256DigestAlgorithm, viewOf("data"));
    // The block size of 64 concerns the derivation of the key alone. The HMAC itself has to agree
    // with OpenSSL's own.
    EXPECT_EQ(bytesOf(mac), dir.run("openssl dgst -sha3-256 -binary -mac HMAC -macopt hexkey:" + macKey + " data"));
}

}  // namespace
