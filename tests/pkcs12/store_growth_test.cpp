// What a PKCS #12 store keeps in memory, and what it writes when it changes a little at a time.
#include "store_fixture.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizers' runtime, whose header not every compiler ships.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <bit>
#include <functional>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

const std::string kListing = "openssl pkcs12 -info -nokeys -legacy -passin pass:";
const std::string kWithKeys = "openssl pkcs12 -info -nodes -legacy -passin pass:";

// The elements in the content of the one that `der` starts with; all are in the definite form.
std::vector<std::string> elementsIn(std::string_view der) {
    const auto headerOf = [](std::string_view element) {
        const auto first = static_cast<unsigned char>(element[1]);
        return first < 0x80 ? std::size_t{2} : 2 + (first & 0x7FU);
    };
    const auto take = [&](std::string_view& in) {
        const std::size_t header = headerOf(in);
        std::size_t length = static_cast<unsigned char>(in[1]);
        if (header > 2) {
            length = 0;
            for (std::size_t i = 2; i < header; ++i) length = length << 8 | static_cast<unsigned char>(in[i]);
        }
        const std::string_view element = in.substr(0, header + length);
        in.remove_prefix(element.size());
        return element;
    };
    std::string_view content = take(der);
    content.remove_prefix(headerOf(content));
    std::vector<std::string> elements;
    while (!content.empty()) elements.emplace_back(take(content));
    return elements;
}

// The ContentInfos of the file's AuthenticatedSafe.
std::vector<std::string> contentsOf(std::string_view file) {
    ZOVASNPFX pfx;
    EXPECT_EQ(readInto(pfx, file), 0);
    return elementsIn(zov::asText(pfx.authSafe.content.value.data.bytes()));
}

std::size_t countOf(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    return std::ranges::count_if(wanted, [&](const auto& one) { return std::ranges::find(all, one) != all.end(); });
}

// The bags as OpenSSL lists them, with the keys decrypted or without them. How the contents and the MAC are protected
// goes to the standard error.
std::string bagsListed(const TempDir& dir, const ZOVString& image, const std::string& how = kListing) {
    return dir.run(how + kPassword + " -in " + dir.write("listed.p12", image.view()));
}

// The sanitizers have an allocator of their own, of which glibc knows nothing.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class Pkcs12Growth : public testing::Test {
protected:
    Pkcs12Growth() {
        for (int i = 0; i < 12; ++i) leaves.push_back(makeLeaf(ca, "CN=host" + std::to_string(i)));
    }

    ZOVCertItem leaf(int i) const { return certItem(leaves[i], "host" + std::to_string(i)); }
    /// The items of the store that is opened on the image.
    std::string reopened(std::string_view password = kPassword) const {
        ZOVString copy = image;
        return summary(Store(passwordOf(password), copy, true));
    }

    const Identity ca = makeCa("CN=growth CA");
    std::vector<Identity> leaves;
    ZOVString image;
    TempDir dir;
};

TEST_F(Pkcs12Growth, AStoreChangedAndCommittedReopensWithExactlyItsItems) {
    Store store(storePassword(), image, false);
    for (int i = 0; i < 6; ++i) store.insertItem(leaf(i), false);
    store.commitCurrentVersion();

    const ZOVKRYKeyPair pending = makeKeys();
    const std::string first = "cert:host0 cert:host1 ";
    const struct {
        const char* step;
        std::function<int()> change;
        std::string expected;
    } steps[] = {
        {"add", [&] { return store.insertItem(leaf(6)); },
         first + "cert:host2 cert:host3 cert:host4 cert:host5 cert:host6"},
        {"add a pair", [&] { return store.insertItem(pairItem(leaves[7], "pair7")); },
         first + "cert:host2 cert:host3 cert:host4 cert:host5 cert:host6 pair:pair7"},
        {"delete from the first content", [&] { return store.deleteItem(leaf(2)); },
         first + "cert:host3 cert:host4 cert:host5 cert:host6 pair:pair7"},
        {"update", [&] { return store.updateItem(leaf(4), leaf(8)); },
         first + "cert:host3 cert:host5 cert:host6 cert:host8 pair:pair7"},
        {"add a key", [&] { return store.insertItem(keyItem(leaves[9].privateKey, "spare")); },
         first + "cert:host3 cert:host5 cert:host6 cert:host8 pair:pair7 key:spare"},
        {"add its certificate", [&] { return store.insertItem(leaf(9)); },
         first + "cert:host3 cert:host5 cert:host6 cert:host8 pair:pair7 pair:spare"},
        {"add a request", [&] { return store.insertItem(requestItem(pending, "asked")); },
         first + "cert:host3 cert:host5 cert:host6 cert:host8 pair:pair7 pair:spare request:asked"},
        {"delete a pair", [&] { return store.deleteItem(pairItem(leaves[7], "pair7")); },
         first + "cert:host3 cert:host5 cert:host6 cert:host8 pair:spare request:asked"},
        {"delete the last added", [&] { return store.deleteItem(leaf(8)); },
         first + "cert:host3 cert:host5 cert:host6 pair:spare request:asked"},
        {"delete a key", [&] { return store.deleteItem(keyItem(leaves[9].privateKey, "spare")); },
         first + "cert:host3 cert:host5 cert:host6 cert:spare request:asked"},
    };
    for (const auto& [step, change, expected] : steps) {
        SCOPED_TRACE(step);
        EXPECT_NE(change(), 0);
        EXPECT_EQ(summary(store), expected);
        EXPECT_EQ(reopened(), expected);
    }
    const ZOVString before = image;
    EXPECT_ZOV_THROW(store.insertItem(certItem(leaves[1], "again")), ZOVDBException,
                     ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE);
    EXPECT_EQ(image.view(), before.view());

    // The certificates themselves came through, in the order of the file.
    const auto certificates = all<ZOVCertItem>(Store(storePassword(), image, true));
    const int kept[] = {0, 1, 3, 5, 6, 9};
    ASSERT_EQ(certificates.size(), std::size(kept));
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        EXPECT_EQ(bytesOf(certificates[i].getCertificateDER()), leaves[kept[i]].der());
    }
}

TEST_F(Pkcs12Growth, WritesAgainTheEncryptedContentsThatDidNotChangeAndOpensslReadsThem) {
    for (const bool pqc : {false, true}) {
        SCOPED_TRACE(pqc);
        image = ZOVString();
        {
            Store store(storePassword(), image, false, {}, pqc);
            for (int i = 0; i < 8; ++i) store.insertItem(leaf(i), false);
            store.commitCurrentVersion();
        }
        const std::vector<std::string> first = contentsOf(image.view());
        ASSERT_EQ(first.size(), 1U);

        Store store(storePassword(), image, false);
        store.insertItem(leaf(8));
        const std::vector<std::string> second = contentsOf(image.view());
        EXPECT_EQ(second.size(), 2U);
        EXPECT_TRUE(second.front() == first.front());

        // One that loses a certificate is encrypted again; the other stays.
        store.deleteItem(leaf(3));
        const std::vector<std::string> third = contentsOf(image.view());
        EXPECT_EQ(countOf(third, first), 0U);
        EXPECT_EQ(countOf(third, second), 1U);

        EXPECT_EQ(reopened(),
                  "cert:host0 cert:host1 cert:host2 cert:host4 cert:host5 cert:host6 cert:host7 cert:host8");
        // OpenSSL derives the key of a PBES2 content from the password's bytes, and stored files from its BMP form.
        if (pqc) continue;
        const std::string listed = bagsListed(dir, image);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(contains(listed, "friendlyName: host" + std::to_string(i) + "\n"), i != 3) << i;
            EXPECT_EQ(contains(listed, "CN = host" + std::to_string(i) + "\n"), i != 3) << i;
        }
    }
}

TEST_F(Pkcs12Growth, KeepsFewContentsWhenCertificatesComeOneAtATime) {
    Store store(storePassword(), image, false);
    for (int i = 0; i < 40; ++i) {
        store.insertItem(certItem(makeLeaf(ca, "CN=one" + std::to_string(i)), "one" + std::to_string(i)));
        EXPECT_LE(contentsOf(image.view()).size(), 1U + std::bit_width(i + 1U)) << i;
    }
    EXPECT_EQ(all<ZOVCertItem>(Store(storePassword(), image, true)).size(), 40U);
    const std::string listed = bagsListed(dir, image);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(contains(listed, "friendlyName: one" + std::to_string(i) + "\n")) << i;
}

TEST_F(Pkcs12Growth, WritesWhatAStoreWrittenInOneGoWouldHold) {
    // One store grows over several commits, the other has the same items from the start.
    Store grown(storePassword(), image, false);
    grown.insertItem(pairItem(leaves[0], "pair"));
    for (int i = 1; i < 10; ++i) grown.insertItem(leaf(i));
    grown.deleteItem(leaf(4));

    ZOVString whole;
    Store atOnce(storePassword(), whole, false);
    atOnce.insertItem(pairItem(leaves[0], "pair"), false);
    for (int i = 1; i < 10; ++i) {
        if (i != 4) atOnce.insertItem(leaf(i), false);
    }
    atOnce.commitCurrentVersion();

    EXPECT_GT(contentsOf(image.view()).size(), contentsOf(whole.view()).size());
    EXPECT_EQ(bagsListed(dir, image), bagsListed(dir, whole));
    const std::string withKeys = bagsListed(dir, image, kWithKeys);
    EXPECT_TRUE(contains(withKeys, "-----BEGIN PRIVATE KEY-----"));
    EXPECT_EQ(withKeys, bagsListed(dir, whole, kWithKeys));
    ZOVString copy = whole;
    EXPECT_EQ(reopened(), summary(Store(storePassword(), copy, true)));
}

TEST_F(Pkcs12Growth, ACertificateWrittenAnewWithAKeyInTheClearIsNeverTakenForAnotherContent) {
    // Contents of 20, 3 and 1 certificates, which are too unlike in size to be merged.
    Store store(storePassword(), image, false);
    std::vector<Identity> more;
    for (int i = 0; i < 24; ++i) more.push_back(makeLeaf(ca, "CN=more" + std::to_string(i)));
    const auto item = [&](int i) { return certItem(more[i], "more" + std::to_string(i)); };
    for (int i = 0; i < 20; ++i) store.insertItem(item(i), false);
    store.commitCurrentVersion();
    for (int i = 20; i < 23; ++i) store.insertItem(item(i), false);
    store.commitCurrentVersion();
    store.insertItem(item(23));
    ASSERT_EQ(contentsOf(image.view()).size(), 3U);

    // The two that are left of the second content go anew into the one with the key, and the third content stays,
    // now second in the list. Writing the file once more must not take those two for it.
    ASSERT_EQ(store.insertKey(keyItem(leaves[0].privateKey, "spare"), ZOVASNOctetString(), false), 0);
    store.deleteItem(item(21));
    store.commitCurrentVersion();

    std::string expected;
    for (int i = 0; i < 24; ++i) {
        if (i != 21) expected += "cert:more" + std::to_string(i) + " ";
    }
    expected += "key:spare";
    EXPECT_EQ(summary(store), expected);
    EXPECT_EQ(reopened(), expected);
}

TEST_F(Pkcs12Growth, APasswordOrProfileChangeEncryptsEverythingAgain) {
    using Info = ZOVDBConnectInfo;
    const std::string path = dir / "store.p12";
    // A connect record that opens the file but chooses the encryption, as for a new file, under the PQC profile.
    const Info::FILE inProfile((dir / "store").c_str(), storePassword(), Info::ConnectType{3}, Info::ACCESS_READ_WRITE,
                               nullptr, ".p12", "", "", true);
    const struct {
        const char* change;
        std::function<std::unique_ptr<Store>(std::unique_ptr<Store>)> make;
        std::string password;
    } changes[] = {
        {"password",
         [&](std::unique_ptr<Store> store) {
             store->setPassword(storePassword(), passwordOf("renewed"));
             return store;
         },
         "renewed"},
        {"profile",
         [&](std::unique_ptr<Store> store) {
             store.reset();
             dir.write("store.p12", image.view());
             auto reopened = std::make_unique<Store>(inProfile);
             // A key changes no content of certificates, which the same profile would write again as they were.
             reopened->insertItem(keyItem(leaves[4].privateKey, "spare"));
             image = readFile(path);
             return reopened;
         },
         kPassword},
    };
    for (const auto& [change, make, password] : changes) {
        SCOPED_TRACE(change);
        image = ZOVString();
        auto store = std::make_unique<Store>(storePassword(), image, false);
        store->insertItem(pairItem(leaves[0], "pair"));
        for (int i = 1; i < 4; ++i) store->insertItem(leaf(i));
        const std::vector<std::string> before = contentsOf(image.view());
        ASSERT_GT(before.size(), 2U);
        const std::string items = reopened();

        store = make(std::move(store));
        EXPECT_EQ(countOf(contentsOf(image.view()), before), 0U);
        EXPECT_EQ(reopened(password), summary(*store));
        if (password == kPassword) {
            ZOVASNPFX pfx;
            Profile profile;
            ASSERT_EQ(decode(pfx, image.view(), &profile), 0);
            EXPECT_EQ(profile.encAlg, Store::PQCEncryptionAlgorithm);
            continue;
        }
        // The shrouded key too: OpenSSL needs the new password for all of it.
        const std::string renewedPath = dir.write("renewed.p12", image.view());
        EXPECT_NE(dir.tryRun(kWithKeys + kPassword + " -in " + renewedPath).status, 0);
        EXPECT_EQ(pemBodies(dir.run(kWithKeys + "renewed -in " + renewedPath)).size(), 5U);
        EXPECT_EQ(reopened("renewed"), items);
        EXPECT_ZOV_THROW(reopened(), ZOVException, ASN_PKCS12_BAD_PASSWORD);

        // What was written under the new password is kept by the next change.
        const std::vector<std::string> renewed = contentsOf(image.view());
        store->insertItem(leaf(5));
        EXPECT_EQ(countOf(contentsOf(image.view()), renewed), renewed.size());
    }
}

TEST_F(Pkcs12Growth, FindsBySubjectAndPublicKeyWhatAWalkShows) {
    // One subject and one key throughout. Of certificates with one label only the first shows, unless it has a key.
    const ZOVKRYKeyPair keys = makeKeys();
    std::vector<Identity> same;
    for (int i = 0; i < 3; ++i) same.push_back(makeIdentity("CN=same", &ca, {}, keys));
    const auto fileOf = [&](bool firstHasKey) {
        ZOVASNPFX pfx;
        ZOVASNBMPString twin, other, none;
        twin.set_value_IA5("twin", true);
        other.set_value_IA5("other", true);
        ZOVASNOctetString id, noId;
        id.set_value(zov::asBytes("1"));
        pfx.addCert(*same[0].certificate, twin, id, false);
        pfx.addCert(*same[1].certificate, twin, noId, false);
        pfx.addCert(*same[2].certificate, other, noId, false);
        pfx.addCert(*leaves[0].certificate, none, noId, false);
        if (firstHasKey) {
            ZOVASNPrivateKeyInfo info(ASN_SECURE);
            keys.getPrivateKey().getAsn(info);
            pfx.addPrivateKey(info, none, id);
        }
        return encode(pfx);
    };
    const auto ders = [](auto&& items) {
        std::vector<std::string> found;
        for (const ZOVCertItem* item : items) found.push_back(bytesOf(item->getCertificateDER()));
        return found;
    };
    for (const bool firstHasKey : {false, true}) {
        SCOPED_TRACE(firstHasKey);
        image = fileOf(firstHasKey);
        const Store store(storePassword(), image, true);
        std::vector<std::string> walked;
        for (const auto& item : all<ZOVCertItem>(store)) walked.push_back(bytesOf(item.getCertificateDER()));
        ASSERT_EQ(walked.size(), 3U);
        EXPECT_EQ(walked[0], same[firstHasKey ? 1 : 0].der());

        const std::vector<std::string> sameOnes(walked.begin(), walked.begin() + 2);
        EXPECT_EQ(ders(*own(store.getItems(Store::CERT_INDEX_SUBJECT_NAME, same[0].tbs().subject))), sameOnes);
        EXPECT_EQ(
            ders(*own(store.getItems(Store::CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, same[0].tbs().subjectPublicKeyInfo))),
            sameOnes);
        EXPECT_EQ(ders(*own(store.getItems(Store::CERT_INDEX_SUBJECT_NAME, leaves[0].tbs().subject))),
                  std::vector{leaves[0].der()});
        EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_SUBJECT_NAME, ca.tbs().subject), 0U);
        EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_SUBJECT_NAME, same[0].tbs().subject), firstHasKey ? 1U : 0U);
    }
}

TEST(Pkcs12Size, AnOpenStoreTakesLittleMoreThanItsFile) {
    // Certificates that differ only in their signatures, as a CA's store has thousands of.
    const Identity ca = makeCa("CN=size CA"), leaf = makeLeaf(ca, "CN=leaf");
    ZOVString image;
    {
        Store store(storePassword(), image, false);
        std::string der = leaf.der();
        for (int i = 0; i < 3000; ++i) {
            der[der.size() - 1] = static_cast<char>(i);
            der[der.size() - 2] = static_cast<char>(i >> 8);
            store.insertItem(ZOVCertItem(bufferOf(der), labelDer("entry " + std::to_string(i))), false);
        }
        store.commitCurrentVersion();
    }
    const std::size_t before = heapInUse();
    const Store store(storePassword(), image, true);
    const std::size_t held = heapInUse() - before;
    // It holds the file's encrypted contents, to write them again, and the certificates in them.
    EXPECT_GT(held, image.size());
    EXPECT_LE(held, 3 * image.size()) << held << " bytes for a file of " << image.size();

    ZOVASNUTF8String label;
    readInto(label, tlv(0x0C, "entry 1234"));
    EXPECT_TRUE(own(store.getItem(Store::CERT_INDEX_LABEL, label)));
}

}  // namespace

TEST_F(Pkcs12Growth, FindsACertificateThatIsNotInDerByWhatItDecodesTo) {
    // Its critical flag is TRUE as 01 rather than FF: fine for BER, but encoding it anew gives other bytes.
    std::string ber = ca.der();
    const std::size_t flag = ber.find(std::string("\x01\x01\xFF", 3));
    ASSERT_NE(flag, std::string::npos);
    ber[flag + 2] = 1;
    ZOVASNx509Certificate decoded;
    ASSERT_EQ(readInto(decoded, ber), 0);
    ASSERT_NE(derOf(decoded), ber);

    Store store(storePassword(), image, false);
    store.insertItem(leaf(0), false);
    store.insertItem(ZOVCertItem(bufferOf(ber), labelDer("ber")), false);
    store.insertItem(leaf(1), false);
    store.commitCurrentVersion();
    const Store reopened(storePassword(), image, true);

    ZOVASNIssuerAndSerialNumber id;
    ZOVASNUtility::getIssuerAndSerialNumber(decoded.tbsCertificate.issuer, decoded.tbsCertificate.serialNumber, id);
    const std::pair<Store::CertUniqueIndex, const ZOVASNObject*> unique[] = {
        {Store::CERT_INDEX_SIGNATURE, &decoded.signatureValue},
        {Store::CERT_INDEX_UNSIGNED_CERTIFICATE, &decoded.tbsCertificate},
        {Store::CERT_INDEX_ISSUER_AND_SERIAL_NUMBER, &id},
    };
    const std::pair<Store::CertMultiIndex, const ZOVASNObject*> multiple[] = {
        {Store::CERT_INDEX_SUBJECT_NAME, &decoded.tbsCertificate.subject},
        {Store::CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, &decoded.tbsCertificate.subjectPublicKeyInfo},
    };
    for (const Store* each : {static_cast<const Store*>(&store), &reopened}) {
        for (const auto& [index, key] : unique) {
            const auto found = own(each->getItem(index, *key));
            ASSERT_TRUE(found) << index;
            EXPECT_EQ(bytesOf(found->getCertificateDER()), ber);
        }
        for (const auto& [index, key] : multiple) {
            const auto found = own(each->getItems(index, *key));
            ASSERT_EQ(found->size(), 1U) << index;
            EXPECT_EQ(bytesOf((*found)[0]->getCertificateDER()), ber);
        }
    }
}
