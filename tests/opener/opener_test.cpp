// Opening stores of every kind, from files that the openssl command made.
#include "support/expect.h"
#include "support/keydb.h"

#include <zov/keydb/zovcompositedatastore.h>
#include <zov/keydb/zovdbconnectinfo.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovutility.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zovtest {
namespace {

using Store = std::unique_ptr<ZOVDataStore>;
using Info = ZOVDBConnectInfo;

// Opens certificate and key stores from files, connection settings and strings in memory, and
// checks which store class answers and what it counts. The helpers wrap the raw pointer from
// ZOVUtility in a unique_ptr, so a store used as a temporary closes at the end of its statement,
// before the file is read or opened again. The fixture writes a CA, a leaf and its key as PEM into
// a temporary folder, where the openssl commands find them by bare name. Content decides the kind
// of an existing store; the file name matters when there is no content yet.
Store openFile(const std::string& path, bool readOnly = false, std::string_view password = "secret") {
    return Store(ZOVUtility::openDataStore(passwordOf(password), path.c_str(), readOnly));
}

// Unlike openFile(), this does not create a missing file unless the type asks for it.
Store connect(const std::string& path, Info::ConnectType type = Info::CONNECT_OPEN) {
    const Info::FILE info(path.c_str(), passwordOf("secret"), type, Info::ACCESS_READ_WRITE, nullptr, "", "", "",
                          false);
    return Store(ZOVUtility::openDataStore(info));
}

// The image is taken by reference because changes to the store are written back into the string.
Store openImage(ZOVString& image, bool readOnly = false, std::string_view password = "secret") {
    return Store(ZOVUtility::openDataStoreString(passwordOf(password), image, readOnly));
}

/// The store's class, and the number of its certificates without and with a key.
std::string summary(const Store& store) {
    const ZOVASNUTF8String any;
    return std::string(store->getInstanceName().view()) + " " +
           std::to_string(store->getItemCount(ZOVDataStore::CERT_INDEX_ALL, any)) + " " +
           std::to_string(store->getItemCount(ZOVDataStore::KEYCERT_INDEX_ALL, any));
}

class Opener : public testing::Test {
protected:
    void SetUp() override {
        dir.write("ca.pem", ca.pem());
        dir.write("leaf.pem", leaf.pem());
        dir.write("key.pem", pemOf("PRIVATE KEY", leaf.keyDer()));
    }

    // The leaf goes in with its key and the CA without one, which summary() shows as 1 1. Naming
    // both algorithms keeps the file independent of openssl's defaults.
    std::string pfx() const {
        return dir.run(
            "openssl pkcs12 -export -in leaf.pem -inkey key.pem -certfile ca.pem -name leaf "
            "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -passout pass:secret");
    }

    /// Opens the content in all three ways, under names that suggest other kinds, and expects no trace of it.
    void expectOpens(const std::string& content, const std::string& expected) const {
        SCOPED_TRACE(expected + " from " + toHex(content.substr(0, 16)));
        // A folder of its own makes the count at the end meaningful: a third file would be a lock
        // or temporary file left behind.
        const TempDir folder;
        const std::string asDatabase = folder.write("a.kdb", content), asPfx = folder.write("b.p12", content);
        ZOVString image(content);
        EXPECT_EQ(summary(openFile(asDatabase)), expected);
        EXPECT_EQ(summary(openFile(asPfx, true)), expected);
        EXPECT_EQ(summary(connect(asPfx)), expected);
        EXPECT_EQ(summary(openImage(image)), expected);
        // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
        EXPECT_TRUE(readFile(asDatabase) == content && readFile(asPfx) == content && image.view() == content);
        EXPECT_EQ(listFiles(folder.path()).size(), 2U);
    }

    const TempDir dir;
    const Identity ca = makeCa();
    const Identity leaf = makeLeaf(ca);
};

TEST_F(Opener, KnowsEachFileStoreByItsContent) {
    const std::string bundle = "openssl crl2pkcs7 -nocrl -certfile leaf.pem -certfile ca.pem";
    const std::string sign = "openssl smime -sign -binary -nodetach -signer leaf.pem -inkey key.pem -certfile ca.pem ";
    // The text that starts with 0 is there because that character is the byte 0x30, which also
    // opens a DER sequence: the first byte alone cannot tell PEM from DER. A certificate followed
    // by its encrypted key counts as one pair, hence 0 1.
    const std::pair<std::string, std::string> cases[] = {
        {ca.pem() + leaf.pem(), "ZOVPemDataStore 2 0"},
        {"0. Our root\n" + ca.pem(), "ZOVPemDataStore 1 0"},
        {std::string("\0\n", 2) + ca.pem(), "ZOVPemDataStore 1 0"},
        {leaf.pem() + dir.run("openssl pkcs8 -topk8 -v1 PBE-SHA1-3DES -in key.pem -passout pass:secret"),
         "ZOVPemDataStore 0 1"},
        {ca.der(), "ZOVPemDataStore 1 0"},
        {dir.run(bundle), "ZOVP7DataStore 2 0"},
        {dir.run(bundle + " -outform DER"), "ZOVP7DataStore 2 0"},
        {dir.run(sign + "-in ca.pem"), "ZOVP7DataStore 2 0"},
        {pfx(), "ZOVP12DataStore 1 1"},
    };
    for (const auto& [content, expected] : cases) expectOpens(content, expected);
}

TEST_F(Opener, FindsTheCrlsInPemThatOpensslWrites) {
    dir.write("crl.der", derOf(*makeCrl(ca)));
    const std::string crl = dir.run("openssl crl -inform DER -in crl.der");
    for (std::string content : {crl, ca.pem() + crl}) {
        SCOPED_TRACE(content);
        ZOVString image(content);
        // Bound by reference, since a unique_ptr cannot be copied out of an initializer list.
        for (const Store& store : {openFile(dir.write("store.pem", content)), openImage(image)}) {
            EXPECT_EQ(store->getInstanceName().view(), "ZOVPemDataStore");
            EXPECT_EQ(store->getItemCount(ZOVDataStore::CRL_INDEX_ALL, ZOVASNUTF8String()), 1U);
        }
    }
}

TEST_F(Opener, DoesNotTakeEmbeddedPemForTheStore) {
    // Two certificates, so that a store that took the decoy for its content would count 2 and not
    // 1. The leading newline puts the first BEGIN at the start of a line even in the middle of
    // binary data.
    const std::string decoy = "\n" + makeCa("CN=Decoy 1").pem() + makeCa("CN=Decoy 2").pem();
    dir.write("decoy.txt", decoy);
    expectOpens(
        dir.run("openssl smime -sign -binary -nodetach -signer leaf.pem -inkey key.pem -in decoy.txt -outform DER"),
        "ZOVP7DataStore 1 0");

    constexpr unsigned int kPrivateExtension[] = {1, 3, 6, 1, 4, 1, 32473, 1};
    const Identity carrier = makeLeaf(ca, "CN=carrier", extensionDer(kPrivateExtension, tlv(0x04, decoy)));
    expectOpens(carrier.der(), "ZOVPemDataStore 1 0");
    dir.write("carrier.pem", carrier.pem());
    // Without encryption the decoy stays readable in the file; encrypted, it would be hidden and
    // the case would test nothing.
    expectOpens(dir.run("openssl pkcs12 -export -nokeys -certpbe NONE -in carrier.pem -passout pass:secret"),
                "ZOVP12DataStore 1 0");
}

TEST_F(Opener, CreatesAndReopensAKeyDatabase) {
    const std::string path = dir / "my.keys.kdb";
    // The file does not exist yet: opening it for writing creates it, and the suffix makes it a
    // key database.
    EXPECT_EQ(openFile(path)->insertItem(pairItem(leaf, "leaf")), 1);
    const std::string content = readFile(path);
    expectOpens(content, "ZOVDBDataStore 0 1");

    const Store store = openFile(path, true);
    EXPECT_ZOV_THROW(store->insertItem(certItem(ca, "ca")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
    const std::unique_ptr<ZOVKeyCertItemContainer> pairs(
        store->getItems(ZOVDataStore::KEYCERT_INDEX_ALL, ZOVASNUTF8String()));
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    (*pairs)[0]->getEncKeyInfo(encrypted);
    EXPECT_NE(toHex(derOf(encrypted)).find("2a864886f70d01050d"), std::string::npos) << "PBES2";

    // The copy without a suffix has to fail in the same way, with the password reported as wrong
    // and not the format.
    for (const std::string& name : {path, dir.write("renamed", content)}) {
        EXPECT_ZOV_THROW(openFile(name, false, "wrong"), ZOVDBException, ZOVDB_ERR_INVALID_DB_PASSWORD);
        EXPECT_TRUE(readFile(name) == content);
    }
}

TEST_F(Opener, CreatesOnlyWhatIsMissingAndAskedFor) {
    // A read-only open must not create anything, even by the route that otherwise does.
    EXPECT_ZOV_THROW(openFile(dir / "new.p12", true), ZOVException, ZOVDB_ERR_DB_NOT_EXIST);
    for (const char* name : {"new.p12", "new.kdb"}) {
        EXPECT_ZOV_THROW(connect(dir / name), ZOVException, ZOVDB_ERR_DB_NOT_EXIST);
    }
    EXPECT_EQ(summary(connect(dir / "new.p12", Info::CONNECT_CREATE)), "ZOVP12DataStore 0 0");
    EXPECT_EQ(summary(connect(dir / "new.kdb", Info::CONNECT_NEW)), "ZOVDBDataStore 0 0");
    for (const char* name : {"new.p12", "new.kdb", "ca.pem"}) {
        // The PEM file is in the list to show that a file of any kind blocks creation, not just a
        // store of the kind that the name suggests.
        EXPECT_ZOV_THROW(connect(dir / name, Info::CONNECT_CREATE), ZOVException, ZOVDB_ERR_DB_ALREADY_EXISTS);
    }

    ZOVString image;
    EXPECT_EQ(openImage(image)->insertItem(certItem(ca, "ca")), 1);
    dir.write("image.p12", image.view());
    // Only the last suffix counts, so this becomes a PKCS#12 file, as openssl confirms at the end
    // of the test.
    EXPECT_EQ(openFile(dir / "new.kdb.old")->insertItem(certItem(ca, "ca")), 1);
    // An empty file is no valid key database, whereas the empty one without a suffix is refused
    // only for reading and is filled as PKCS#12 when opened for writing.
    EXPECT_ZOV_THROW(openFile(dir.write("empty.kdb", "")), ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER);
    EXPECT_ZOV_THROW(openFile(dir.write("empty", ""), true), ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER);
    EXPECT_EQ(readFile(dir / "empty.kdb") + readFile(dir / "empty"), "");
    EXPECT_EQ(openFile(dir / "empty")->insertItem(certItem(ca, "ca")), 1);
    // Reading the files with openssl proves their format independently of the library.
    for (const std::string name : {"image.p12", "new.kdb.old", "empty"}) {
        EXPECT_EQ(pemBodies(dir.run("openssl pkcs12 -nokeys -passin pass:secret -in " + name)), std::vector{ca.der()});
    }
}

TEST_F(Opener, PassesOnTheReadOnlyFlag) {
    for (const std::string& content : {ca.pem(), dir.run("openssl crl2pkcs7 -nocrl -certfile ca.pem"), pfx()}) {
        ZOVString image(content);
        for (const bool readOnly : {false, true}) {
            EXPECT_EQ(openFile(dir.write("store", content), readOnly)->isReadOnly(), readOnly);
            EXPECT_EQ(openImage(image, readOnly)->isReadOnly(), readOnly);
        }
    }
}

TEST_F(Opener, RefusesRubbishAndLeavesItAlone) {
    // Each entry stops a different shortcut. The 0 and the three bytes begin like DER, the latter
    // promising four length bytes and giving one. The explicit sizes keep NUL bytes in the
    // strings. The cut certificates start correctly, and the last two are complete DER structures
    // that are not stores.
    const std::string rubbish[] = {
        "0",
        "Dear reader,\n",
        std::string(4096, '\0'),
        std::string("\0important", 10),
        "\x30\x84\xff",
        ca.der().substr(0, 100),
        ca.pem().substr(0, 100),
        derOf(*makeRequest()),
        leaf.keyDer(),
    };
    for (const std::string& content : rubbish) {
        SCOPED_TRACE(toHex(content.substr(0, 16)));
        for (const char* name : {"x.kdb", "x.p12"}) {
            const std::string path = dir.write(name, content);
            EXPECT_ZOV_THROW(openFile(path), ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER);
            EXPECT_ZOV_THROW(connect(path), ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER);
            EXPECT_TRUE(readFile(path) == content);
        }
        ZOVString image(content);
        EXPECT_ZOV_THROW(openImage(image), ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER);
        EXPECT_TRUE(image.view() == content);
    }
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // None of these can be opened as a regular file, which is a different error from bad content.
    // A pipe without a writer could also block a plain open or read, so the call has to return at
    // all.
    for (const std::string& path : {dir.path(), dir / "pipe", dir / "ca.pem/below"}) {
        EXPECT_ZOV_THROW(openFile(path), ZOVDBException, ZOVDB_ERR_DB_NOT_OPENED);
    }
}

TEST_F(Opener, PassesOnThePkcs12StoresFailures) {
    const std::string content = pfx();
    ZOVString image(content);
    // The store's own error has to come through; reporting a bad header would hide that the file
    // was recognised and the password was wrong.
    EXPECT_ZOV_THROW(openImage(image, false, "wrong"), ZOVException, ASN_PKCS12_BAD_PASSWORD);
    for (const char* name : {"x.p12", "x.kdb"}) {
        const std::string path = dir.write(name, content);
        EXPECT_ZOV_THROW(openFile(path, false, "wrong"), ZOVException, ASN_PKCS12_BAD_PASSWORD);

        // A lock of an open file description conflicts even within one process.
        const int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
        // The braces zero the other fields, so the lock covers the first byte from the start of
        // the file, and l_pid is 0 as this kind of lock demands.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_len = 1;
        EXPECT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
        EXPECT_ZOV_THROW(openFile(path), ZOVException, ZOVDB_ERR_DB_LOCK_FAILED);
        // Closing the only descriptor also releases the lock, so the next round starts free.
        close(holder);
        EXPECT_TRUE(readFile(path) == content);
    }
}

TEST_F(Opener, ACompositeOfADatabaseAndAPkcs12File) {
    const std::string database = dir / "keys.kdb", file = dir.write("keys.p12", pfx());
    const Identity other = makeLeaf(ca, "CN=other"), third = makeLeaf(ca, "CN=third");
    {
        // The database comes first and is thus the primary store; release() hands both pointers to
        // the composite.
        Store primary = openFile(database), secondary = openFile(file);
        const Store both(new ZOVCompositeDataStore(primary.release(), secondary.release(), true));
        ZOVASNUTF8String label;
        ASSERT_EQ(readInto(label, tlv(0x0C, "leaf")), 0);
        // Gives the certificate's DER instead of the item, so that a result can be compared after
        // the item is gone, and an empty string when nothing has the label.
        const auto findLeaf = [&] {
            const std::unique_ptr<ZOVKeyCertItem> found(both->getItem(ZOVDataStore::KEYCERT_INDEX_LABEL, label));
            return found ? bytesOf(found->getCertItem().getCertificateDER()) : "";
        };
        // So far only the file has this label, so the lookup must go on to the secondary store.
        EXPECT_EQ(findLeaf(), leaf.der());

        // The return value is the number of stores that took the item, here both.
        EXPECT_EQ(both->insertItem(pairItem(other, "other")), 2);
        EXPECT_EQ(both->insertItem(ZOVCrlItem(*makeCrl(ca), bufferOf(tlv(0x0C, "crl")))), 1) << "PKCS#12 takes no CRLs";
        // The database already holds this label, and a refusal by the primary store is not
        // forgiven.
        EXPECT_ZOV_THROW(both->insertItem(certItem(third, "other")), ZOVException, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
        EXPECT_EQ(both->insertItem(pairItem(third, "leaf")), 1) << "the file's refusal of the label is forgiven";
        // Both stores now have a leaf, and the primary one's answer wins.
        EXPECT_EQ(findLeaf(), third.der());
        // The counts are sums, without merging duplicates: the CA from the file makes 1, and the
        // pairs are other and third in the database plus leaf and other in the file.
        EXPECT_EQ(summary(both), "ZOVCompositeDataStore 1 4");
        EXPECT_EQ(both->deleteItem(pairItem(other, "other")), 2);
        both->setPassword(passwordOf("secret"), passwordOf("changed"));
    }
    // The composite is gone by now, so this reads what reached the disk. With other deleted, third
    // is the one pair left.
    EXPECT_EQ(summary(openFile(database, true, "changed")), "ZOVDBDataStore 0 1");
    // The three blocks are the leaf, its key and the CA; the new password opening the file shows
    // that the change reached the secondary store too.
    EXPECT_EQ(pemBodies(dir.run("openssl pkcs12 -nodes -passin pass:changed -in keys.p12")).size(), 3U);
}

}  // namespace
}  // namespace zovtest
