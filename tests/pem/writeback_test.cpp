// What the stores leave in their files.
#include "fixtures.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

using namespace zovtest;
namespace fs = std::filesystem;

static bool killAtSync = false;

// Takes the C library's place, so that a test can die when the new content is written but not yet safe.
extern "C" [[gnu::visibility("default")]] int fsync(int descriptor) {
    if (killAtSync) std::raise(SIGKILL);
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

namespace {

TEST(PemWriteBack, EverythingThatWasReadIsWrittenInOrder) {
    const TempDir dir;
    const Identity ca = makeCa();
    const Identity paired = makeCa("CN=paired");
    const Identity late = makeCa("CN=late");
    const std::string odd = pemOf("CERTIFICATE", withExplicitDefault(ca));
    const std::string oddPaired = pemOf("CERTIFICATE", withExplicitDefault(paired));
    const std::string tailed = pemOf("CERTIFICATE", makeCa("CN=tailed").der() + "tail");
    const std::string crl = pemOf("CRL", derOf(*makeCrl(ca)));
    const std::string x509Crl = pemOf("X509 CRL", derOf(*makeCrl(paired)));
    dir.write("key", pemOf("PRIVATE KEY", ca.keyDer()));
    const std::string unread = dir.run("openssl pkcs8 -topk8 -in key -passout pass:secret") +
                               dir.run("openssl pkcs8 -topk8 -in key -v1 PBE-SHA1-3DES -passout pass:other") +
                               dir.run("openssl ec -in key -aes128 -passout pass:secret") +
                               pemOf("DSA PRIVATE KEY", "key") + pemOf("CERTIFICATE REQUEST", derOf(*makeRequest())) +
                               pemOf("CERTIFICATE", "junk");
    const std::string last = "-----BEGIN SECRET KEY-----\r\nAAAA\r\n-----END SECRET KEY-----";
    const std::string old = "note\n" + crl + pemOf("PRIVATE KEY", late.keyDer()) + unread + x509Crl + oddPaired +
                            pemOf("PRIVATE KEY", paired.keyDer()) + odd + tailed + last;
    const std::string path = dir.write("store", old);

    EXPECT_EQ(pemFromFile(path).insertItem(itemOf(withExplicitDefault(ca))), 0);
    ASSERT_EQ(readFile(path), old);
    EXPECT_EQ(zov::owned(pemFromFile(path).duplicate())->insertItem(itemOf(late.der())), 1);

    const std::string text = readFile(path);
    EXPECT_TRUE(text.starts_with(odd + tailed + late.pem() + oddPaired + "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
    EXPECT_TRUE(text.ends_with("-----END ENCRYPTED PRIVATE KEY-----\n" + crl + x509Crl + unread + last + "\n")) << text;
    EXPECT_EQ(text.find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(labelsIn<ZOVKeyCertItem>(pemFromFile(path)), (Strings{"CN=paired", "CN=late"}));
    EXPECT_EQ(labelsIn<ZOVKeyCertItem>(pemFromFile(path, "other")), Strings{"CN=Test CA"});
}

// The same CRL may be in a file twice, once for the readers of each label; neither block may take the other's.
TEST(PemWriteBack, EachCrlBlockKeepsItsOwnLabel) {
    const TempDir dir;
    const Identity ca = makeCa();
    const std::string der = derOf(*makeCrl(ca));
    const std::string crls = pemOf("CRL", der) + pemOf("X509 CRL", der) + pemOf("CRL", der) + pemOf("X509 CRL", der);
    const std::string path = dir.write("store", ca.pem() + crls);

    EXPECT_EQ(pemFromFile(path).insertItem(itemOf(makeCa("CN=new").der())), 1);
    const std::string text = readFile(path);
    EXPECT_TRUE(text.ends_with(crls)) << text;
    EXPECT_EQ(itemsIn<ZOVCrlItem>(pemFromFile(path)).size(), 4U);
}

TEST(PemWriteBack, BlocksWithoutClearEdgesOutliveRewrites) {
    const TempDir dir;
    const std::string key = pemOf("PRIVATE KEY", makeCa().keyDer());
    const std::string mime = "Content-Type: application/pkcs7-mime\n\n";
    const Strings kept = {"no line feed" + key, mime + "AAAA\n", mime + "BBBB\n", "nor here" + key};
    const std::string path =
        dir.write("store", kept[0] + kept[1] + makeCa().pem() + kept[2] + makeCa().pem() + kept[3]);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(pemFromFile(path).insertItem(itemOf(makeCa().der())), 1);
        for (const std::string& text : kept) EXPECT_NE(readFile(path).find(text), std::string::npos) << text;
    }
    EXPECT_EQ(certificatesIn(pemFromFile(path)).size(), 4U);
}

TEST(PemWriteBack, KeyUnderTheEmptyPasswordIsReadAgain) {
    const TempDir dir;
    const Identity ca = makeCa();
    const std::string path = dir.write("store", pemOf("PRIVATE KEY", ca.keyDer()));
    pemFromFile(path, "").insertItem(itemOf(ca.der()));
    EXPECT_EQ(labelsIn<ZOVKeyCertItem>(pemFromFile(path, "")), Strings{"CN=Test CA"});
}

TEST(PemWriteBack, RefusalsLeaveTheFile) {
    const TempDir dir;
    const std::string two = makeCa().der() + makeCa().der();
    const std::string path = dir.write("store", two);
    const ZOVCertItem item = itemOf(makeCa().der());
    EXPECT_ZOV_THROW(ZOVPemDataStore(passwordOf(""), path.c_str(), nullptr, true).insertItem(item), ZOVException,
                     574009, "read only");
    EXPECT_ZOV_THROW(pemFromFile(path).insertItem(item), ZOVException, 574009);
    EXPECT_EQ(readFile(path), two);
    dir.write("store", pemOf("PRIVATE KEY", makeCa().keyDer() + makeCa().keyDer()));
    EXPECT_ZOV_THROW(pemFromFile(path).insertItem(item), ZOVException, 574009);

    const std::string key = pemOf("PRIVATE KEY", makeCa().keyDer());
    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::EXCEPTION);
    pemFromFile(dir.write("store", key)).insertItem(itemOf("no certificate"));
    EXPECT_EQ(readFile(path), key);
    pemFromBytes(key).insertItem(item);
    EXPECT_EQ(trace.texts().size(), 1U) << "only the store with a file has failed";
}

TEST(PemWriteBack, CertificateOfAKeyThatCannotSignHereIsInserted) {
    const TempDir dir;
    dir.run("openssl req -x509 -newkey ed25519 -nodes -keyout store -subj /CN=ed -outform DER -out certificate");
    const std::string path = dir / "store", key = pemBodies(readFile(path)).at(0);
    EXPECT_EQ(pemFromFile(path).insertItem(itemOf(dir.read("certificate"))), 1);
    const ZOVPemDataStore reopened = pemFromFile(path);
    EXPECT_EQ(certificatesIn(reopened), Strings{dir.read("certificate")});
    EXPECT_EQ(itemsIn<ZOVKeyItem>(reopened).size(), 1U);
    EXPECT_EQ(pemBodies(dir.run("openssl pkey -in store -passin pass:secret")), Strings{key});
}

/// The parameter says whether the store is the PKCS #7 one.
class WriteBack : public testing::TestWithParam<bool> {
protected:
    static std::unique_ptr<ZOVDataStore> open(const std::string& name) {
        if (GetParam()) return std::make_unique<ZOVP7DataStore>(name.c_str(), nullptr, false);
        return std::make_unique<ZOVPemDataStore>(passwordOf("secret"), name.c_str(), nullptr, false);
    }

    /// Changes the store in a process that cannot write the whole file.
    void insertWithLittleRoom() const {
        const TraceCapture trace(ZOVTrace::DB, ZOVTrace::EXCEPTION);
        const rlimit room{old.size(), old.size()};
        setrlimit(RLIMIT_FSIZE, &room);
        open(path)->insertItem(item);
        _exit(static_cast<int>(trace.texts().size()));
    }

    void insertAndDie() const {
        killAtSync = true;
        open(path)->insertItem(item);
    }

    const TempDir dir;
    const std::string old = GetParam() ? bundleOf(makeCa().der()) : makeCa().pem();
    const std::string path = dir.write("store", old);
    const ZOVCertItem item = itemOf(makeCa("CN=new").der());
};

TEST_P(WriteBack, FullDiskOrKillLeavesTheOldFile) {
    EXPECT_EXIT(insertWithLittleRoom(), testing::ExitedWithCode(1), "") << "one error record";
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(listFiles(dir.path()), Strings{path});
    EXPECT_EXIT(insertAndDie(), testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readFile(path), old);
}

TEST_P(WriteBack, ModeLinkAndPlaceAreKept) {
    const TempDir elsewhere;
    const fs::path start = fs::current_path();
    const fs::perms mode{0640};
    fs::permissions(path, mode);
    fs::create_symlink("store", dir / "link");
    fs::current_path(dir.path());
    auto store = open("link");
    fs::current_path(elsewhere.path());
    EXPECT_EQ(store->getLabel().view(), "link");
    store->insertItem(item);
    store.reset();
    fs::current_path(start);

    EXPECT_EQ(labelsIn<ZOVCertItem>(*open(path)), (Strings{"CN=Test CA", "CN=new"}));
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_P(WriteBack, CopyOfAChangedStoreDoesNotWrite) {
    const auto store = open(path);
    store->insertItem(item);
    EXPECT_EQ(certificatesIn(*zov::owned(store->duplicate())).size(), 2U);
    EXPECT_EQ(readFile(path), old);
}

TEST_P(WriteBack, ReopenedStoreHoldsWhatWasReadAndInsertedOnce) {
    // Leaves of an issuer outside the store, so that a bundle keeps their order.
    const Identity outside = makeCa("CN=outside");
    const Identity a = makeCa("CN=a"), b = makeCa("CN=b");
    const Identity twin = makeLeaf(outside, "CN=twin"), second = makeLeaf(outside, "CN=twin");
    const std::string added = bytesOf(item.getCertificateDER());
    const auto fileOf = [&](const Strings& ders) {
        std::string text;
        for (const std::string& der : ders) text += GetParam() ? der : pemOf("CERTIFICATE", der);
        if (!GetParam()) return text;
        // A rewritten bundle has the content type that stored bundles have.
        text = bundleOf(text);
        text[text.find(fromHex("2a864886f70d010701")) + 8] = 2;
        return text;
    };
    dir.write("store", GetParam() ? bundleOf(a.der() + twin.der() + b.der()) : fileOf({a.der(), twin.der(), b.der()}));
    {
        const auto store = open(path);
        EXPECT_EQ(store->insertItem(itemOf(twin.der())), 0);
        EXPECT_EQ(store->insertItem(itemOf(second.der() + "tail")), 1);
        EXPECT_EQ(store->insertItem(item), 1);
        EXPECT_EQ(store->insertItem(itemOf(second.der())), 0);
    }
    const Strings all = {a.der(), twin.der(), b.der(), second.der(), added};
    EXPECT_EQ(toHex(readFile(path)), toHex(fileOf(all)));
    const auto reopened = open(path);
    EXPECT_EQ(certificatesIn(*reopened), all);
    EXPECT_EQ(reopened->getItemCount(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, twin.tbs().subject), 2U);
    EXPECT_EQ(reopened->getItemCount(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, outside.tbs().subject), 0U);
    EXPECT_EQ(reopened->insertItem(itemOf(second.der())), 0);
    EXPECT_EQ(reopened->insertItem(itemOf(a.der())), 0);
    EXPECT_EQ(toHex(readFile(path)), toHex(fileOf(all)));
}

INSTANTIATE_TEST_SUITE_P(Stores, WriteBack, testing::Bool(), [](const auto& p) { return p.param ? "Pkcs7" : "Pem"; });

}  // namespace
