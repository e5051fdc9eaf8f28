// The back end's file: its format, its secrets, damage, failed writes, kills and other processes.
#include "support/expect.h"
#include "support/keydb.h"
#include "support/own_process.h"

#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

using namespace zovtest;
using namespace zovtest::keydb;
using namespace std::string_literals;
using Store = ZOVDataStore;

const DatabaseAccess kReadOnly{.mode = ZOVDBConnectInfo::ACCESS_READ_ONLY};

/// As another program would run it. Gives the first value of the last row.
std::string runSql(const std::string& path, const std::string& sql) {
    sqlite3* handle = nullptr;
    sqlite3_open(path.c_str(), &handle);
    std::string value;
    const auto keep = [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0];
        return 0;
    };
    // A failure gives SQLite's error text in place of a value. An empty result therefore means
    // that the statements ran and gave no row, which the lock test relies on.
    if (const int status = sqlite3_exec(handle, sql.c_str(), keep, &value, nullptr)) value = sqlite3_errstr(status);
    sqlite3_close(handle);
    return value;
}

/// Starts a process that ends with 0 if `work` returns and 1 if it throws.
pid_t inChild(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child != 0) return child;
    try {
        work();
    } catch (...) {
        // _exit skips the exit handlers and the buffered output that the child copied from the
        // test program, and keeps it from running on into the remaining tests.
        _exit(1);
    }
    _exit(0);
}

// Gives the exit code, or 128 plus the signal number for a process that was killed, so SIGKILL
// gives 137 and cannot be taken for success.
int waitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Each test starts from a file with three records, numbered in the order of insertion: root is 1,
// leaf is 2 and the request is 3. Tests that edit the tables by number depend on this. Members are
// initialised as declared, so dir has to precede path, ca leaf, and pendingKeys request.
class KeyDbFile : public testing::Test {
protected:
    KeyDbFile() {
        ZOVDBDataStore store = databaseStore(path, kCreateDatabase);
        store.insertItem(pairItem(ca, "root"));
        store.insertItem(pairItem(leaf, "leaf"));
        store.insertItem(request);
        original = readFile(path);
    }

    const TempDir dir;
    const std::string path = dir / "keys.kdb";
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
    const ZOVKRYKeyPair pendingKeys = makeKeys();
    const ZOVKeyCertReqItem request = requestItem("request", "CN=pending", pendingKeys);
    std::string original;
};

// The only test that pays for the real iteration count.
TEST(KeyDbFormat, OpensslReadsItAsDocumentedAndItShowsNoSecret) {
    const TempDir dir;
    const std::string path = dir / "keys.kdb", password = "correct horse";
    const Identity ca = makeCa();
    ZOVDBDataStore store =
        databaseStore(path, {.password = password, .type = ZOVDBConnectInfo::CONNECT_NEW, .factory = nullptr});
    store.insertItem(pairItem(ca, "my only key"));
    ZOVASNEncryptedPrivateKeyInfo weak;
    byLabel(store, Store::KEYCERT_INDEX_LABEL, "my only key")->getEncKeyInfo(weak);

    const std::string file = readFile(path);
    for (const std::string& secret : {password, ca.keyDer(), derOf(weak.encryptedData), ca.der(), "my only key"s}) {
        // Looks for each run of ten bytes, so that a part of a secret is found too. The 13
        // characters of the password give four runs; a secret shorter than ten would go unchecked.
        for (size_t i = 0; i + 10 <= secret.size(); ++i) EXPECT_EQ(file.find(secret.substr(i, 10)), std::string::npos);
    }
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(listFiles(dir.path()).size(), 1U);

    // The data of GCM is counter mode from the block numbered 2.
    const auto unseal = [&](const std::string& key, const std::string& hex) {
        // A sealed value is a 12-byte nonce, the data and a 16-byte tag. The tag is left out and
        // not checked, so a wrong key shows only in what comes out.
        const std::string sealed = fromHex(hex);
        dir.write("in", sealed.substr(12, sealed.size() - 12 - 16));
        return dir.run("openssl enc -d -aes-256-ctr -in in -K " + toHex(key) + " -iv " + hex.substr(0, 24) +
                       "00000002");
    };
    EXPECT_EQ(runSql(path, "SELECT iterations FROM header"), "600000");
    const std::string wrappingKey =
        run("openssl kdf -binary -keylen 32 -kdfopt digest:SHA256 -kdfopt iter:600000 -kdfopt 'pass:" + password +
            "' -kdfopt hexsalt:" + runSql(path, "SELECT hex(salt) FROM header") + " PBKDF2");
    const std::string keys = unseal(wrappingKey, runSql(path, "SELECT hex(keys) FROM header"));
    // The first half seals the records and the second half keys the search digests. Counter mode
    // keeps the length whatever the key, so only the records read below prove that these are the
    // right bytes.
    ASSERT_EQ(keys.size(), 64U);
    for (const std::string& input : {"\1\1my only key"s, "\1\5\0\0\0T\0E\0S\0T\0C\0A"s}) {
        dir.write("in", input);
        const std::string mac =
            dir.run("openssl mac -digest SHA256 -in in -macopt hexkey:" + toHex(keys.substr(32)) + " HMAC");
        const std::string sealed = runSql(
            path, "SELECT hex(sealed) FROM search JOIN records USING (id) WHERE digest = x'" + mac.substr(0, 32) + "'");
        EXPECT_NE(unseal(keys.substr(0, 32), sealed).find(ca.der() + derOf(weak)), std::string::npos);
    }
}

TEST_F(KeyDbFile, ConnectingChecksExistencePasswordAndMode) {
    EXPECT_ZOV_THROW(connectFile(path, kCreateDatabase), ZOVDBException, 574030);
    EXPECT_ZOV_THROW(connectFile(dir / "missing"), ZOVDBException, 574031);
    EXPECT_ZOV_THROW(connectFile(dir / "missing/new", kCreateDatabase), ZOVDBException, 574004);
    // The path must not be cut at the zero byte, or it would open the existing keys.kdb.
    EXPECT_ZOV_THROW(connectFile(path + "\0.other"s), ZOVDBException, 571002);
    for (const std::string& wrong : {"wrong"s, ""s, "first password\0"s}) {
        EXPECT_ZOV_THROW(connectFile(path, {wrong}), ZOVDBException, 574016);
    }
    const auto reader = own(databaseStore(path, kReadOnly).duplicate());
    EXPECT_EQ(labelsOf(*reader, Store::KEYCERT_INDEX_ALL), "root leaf ");
    EXPECT_ZOV_THROW(reader->deleteItem(request), ZOVDBException, 574009);
    EXPECT_ZOV_THROW(reader->insertItem(certItem(makeCa(), "new")), ZOVDBException, 574009);
    EXPECT_TRUE(readFile(path) == original);
    EXPECT_EQ(listFiles(dir.path()).size(), 1U);

    ZOVString image, copy(original);
    EXPECT_ZOV_THROW(connectImage(image), ZOVDBException, 574031);
    EXPECT_ZOV_THROW(connectImage(copy, kCreateDatabase), ZOVDBException, 574030);
    // The pair labelled root is found by its certificate, though the label given is empty. The
    // image is changed in place, so its bytes can be written out and opened as a file.
    imageStore(copy).deleteItem(certItem(ca, ""));
    writeFile(path, copy.view());
    EXPECT_EQ(labelsOf(databaseStore(path), Store::KEYCERT_INDEX_ALL), "leaf ");
}

TEST_F(KeyDbFile, ForeignNewerAndDamagedFilesAreLeftUntouched) {
    const auto after = [&](const std::string& sql) {
        writeFile(path, original);
        runSql(path, sql);
        return readFile(path);
    };
    constexpr char kIndexOfRecord2[] = "\3\x09\1\2";
    // 574017 is for content that is no database of this kind, 574018 for a newer format and 574019
    // for damage. The 1 << 32 added to the iterations would vanish if the number were cut to 32
    // bits, so that case shows that it is not.
    const std::pair<std::string, int> cases[] = {
        {"", 574017},
        {ca.pem(), 574017},
        {after("PRAGMA application_id = 0; PRAGMA journal_mode = WAL"), 574017},
        {after("PRAGMA user_version = 2"), 574018},
        {original.substr(0, original.size() / 2), 574019},
        {std::string(original).replace(original.size() - 4096, 64, 64, '\xFF'), 574019},
        {after("DROP TABLE search"), 574019},
        {after("CREATE TABLE extra (a CHECK (a < 9))"), 574019},
        {std::string(original).replace(original.find(kIndexOfRecord2), 4, "\3\x08\1\2"), 574019},
        {after("DELETE FROM header"), 574019},
        {after("UPDATE header SET salt = zeroblob(16)"), 574019},
        {after("UPDATE header SET iterations = iterations + (1 << 32)"), 574019},
    };
    for (const auto& [content, code] : cases) {
        writeFile(path, content);
        // An empty image would count as missing and give 574031, so one byte stands in for the
        // empty file.
        ZOVString image(content.empty() ? "x" : content);
        const int expected = code;
        EXPECT_ZOV_THROW(connectFile(path), ZOVDBException, expected) << expected;
        EXPECT_ZOV_THROW(connectImage(image), ZOVDBException, expected) << expected;
        EXPECT_TRUE(readFile(path) == content);
        EXPECT_EQ(listFiles(dir.path()).size(), 1U);
    }
    // Opening a pipe to read waits for a writer, so a connection that does not look at the kind of
    // file first would hang here.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_ZOV_THROW(connectFile(dir / "pipe"), ZOVDBException, 574017);
}

TEST_F(KeyDbFile, TamperingNeverGivesAnotherRecord) {
    // The search entries of root now lead to the record of leaf. The lookup has to find nothing
    // and the deletion has to remove nothing, rather than hand over or delete leaf.
    runSql(path, "UPDATE search SET id = 2 WHERE id = 1");
    EXPECT_FALSE(byLabel(databaseStore(path), Store::KEYCERT_INDEX_LABEL, "root"));
    EXPECT_EQ(databaseStore(path).deleteItem(pairItem(ca, "root")), 0);

    writeFile(path, original);
    // Record 1 now holds a value that was sealed properly, but for record 2. The listing refuses
    // it, while the iterator passes over it and gives leaf once.
    runSql(path, "UPDATE records SET sealed = (SELECT sealed FROM records WHERE id = 2) WHERE id = 1");
    const ZOVDBDataStore store = databaseStore(path);
    EXPECT_ZOV_THROW(labelsOf(store, Store::KEYCERT_INDEX_ALL), ZOVDBException, 574019);
    const auto iterator = own(store.getKeyCertIterator());
    EXPECT_EQ(own(store.getNextKeyCertItem(*iterator))->getLabelAsString().view(), "leaf");
    EXPECT_FALSE(own(store.getNextKeyCertItem(*iterator)));
}

TEST_F(KeyDbFile, DamagedBookkeepingLosesNoKey) {
    runSql(path, "DELETE FROM search WHERE id = 2");
    const std::string damaged = readFile(path);
    EXPECT_ZOV_THROW(databaseStore(path).setPassword(passwordOf("first password"), passwordOf("new")), ZOVDBException,
                     574019);
    EXPECT_TRUE(readFile(path) == damaged);

    runSql(path, "UPDATE header SET last_id = 1");
    const ZOVDBDataStore store = databaseStore(path, kReadOnly);
    const auto iterator = own(store.getKeyCertReqIterator());
    EXPECT_TRUE(own(store.getNextKeyCertReqItem(*iterator)));
}

TEST_F(KeyDbFile, RecordNumbersAreNeverReusedAndNeverWrap) {
    ZOVDBDataStore store = databaseStore(path);
    // An update stores the item under a new number: the request had 3, the highest, and now has 4.
    store.updateItem(request, request);
    const auto records = own(store.getdbManager()->getKeyPairRecords(ZOVDBManager::KEY_PAIR_RECORD_ALL, ZOVASNNull()));
    EXPECT_EQ(ZOVDBUtility::asnToRecordID(records->front()->recordID), 4U);
    // One number is left, 0xFFFFFFFF. The first update takes it, and the second is refused and
    // leaves the request in place instead of wrapping to 0.
    runSql(path, "UPDATE header SET last_id = 0xFFFFFFFE");
    EXPECT_EQ(store.updateItem(request, request), 1);
    EXPECT_ZOV_THROW(store.updateItem(request, request), ZOVDBException, 574013);
    EXPECT_EQ(labelsOf(store, Store::KEYCERTREQ_INDEX_ALL), "request ");
}

TEST_F(KeyDbFile, ATransactionStaysLockedWhenTheProcessClosesTheFileElsewhere) {
    const auto manager = connectFile(path);
    const auto anotherProcessCanWrite = [&] {
        return waitFor(inChild([&] { _exit(runSql(path, "BEGIN IMMEDIATE; ROLLBACK").empty() ? 0 : 1); })) == 0;
    };
    manager->begin();
    // With POSIX record locks, closing any descriptor of a file drops the locks that the process
    // holds on it, even those taken through another descriptor.
    readFile(path);
    EXPECT_FALSE(anotherProcessCanWrite());
    manager->commit();
    const auto iterator = own(manager->getKeyRecordIterator());
    ASSERT_TRUE(own(manager->getNextKeyRecord(*iterator)));
    // The iterator is still open midway. If it held a read lock, no exclusive transaction could
    // start.
    EXPECT_EQ(runSql(path, "BEGIN EXCLUSIVE; ROLLBACK"), "");
    EXPECT_TRUE(anotherProcessCanWrite());
}

// SQLite forbids using a connection across a fork, and here each child writes through a store that
// its parent opened, at the same time as its siblings. Three children with eight certificates each
// make the 24.
TEST_F(KeyDbFile, SeveralProcessesWriteThroughAnInheritedStore) {
    ZOVDBDataStore store = databaseStore(path);
    std::vector<pid_t> children;
    for (const std::string name : {"a", "b", "c"}) {
        children.push_back(inChild([&] {
            for (int i = 0; i < 8; ++i) store.insertItem(certItem(makeLeaf(ca), name + std::to_string(i)));
        }));
    }
    for (const pid_t child : children) EXPECT_EQ(waitFor(child), 0);
    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_ALL, ZOVASNNull()), 24U);
    EXPECT_EQ(runSql(path, "PRAGMA integrity_check"), "ok");
}

enum class Fault { Kill, FailOnce, FailFromThenOn };

/// Strikes the n-th write, synchronisation or removal of a file, until the end of the scope.
class FaultyDisk {
public:
    // The state is static because SQLite takes plain functions, which carry no object. It is set
    // before the calls are replaced, and only one disk can be in use at a time.
    FaultyDisk(Fault fault, int n) {
        fault_ = fault;
        remaining_ = n;
        active_ = true;
        replace("pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(write));
        replace("unlink", reinterpret_cast<sqlite3_syscall_ptr>(remove));
    }
    ~FaultyDisk() {
        replace(nullptr, nullptr);
        active_ = false;
    }

    static bool hasStruck() { return remaining_ <= 0; }
    static int synchronise(int descriptor) {
        // Goes to the kernel directly, since a call to fdatasync would come back through the
        // replacement below to this function without end.
        return active_ && strikes() ? -1 : static_cast<int>(syscall(SYS_fdatasync, descriptor));
    }

private:
    static void replace(const char* name, sqlite3_syscall_ptr call) {
        sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
        ASSERT_EQ(vfs->xSetSystemCall(vfs, name, call), SQLITE_OK);
    }

    static bool strikes() {
        // With n = 3 the count falls to 2 and 1 without effect and strikes at 0. From -1 on,
        // FailOnce lets the calls through and FailFromThenOn keeps failing them.
        if (--remaining_ > 0 || (remaining_ < 0 && fault_ == Fault::FailOnce)) return false;
        if (fault_ == Fault::Kill) raise(SIGKILL);
        errno = ENOSPC;
        return true;
    }

    // A write that is killed is torn.
    static ssize_t write(int descriptor, const void* data, size_t size, off_t offset) {
        // A count of 1 means that this call is the one to be struck. Half of it, 2048 bytes of a
        // 4096-byte page, reaches the file before strikes() kills the process.
        if (remaining_ == 1 && fault_ == Fault::Kill && pwrite(descriptor, data, size / 2, offset) < 0) return -1;
        return strikes() ? -1 : pwrite(descriptor, data, size, offset);
    }
    static int remove(const char* path) { return strikes() ? -1 : unlink(path); }

    static inline Fault fault_;
    static inline int remaining_;
    static inline bool active_;
};

}  // namespace

// SQLite has no hook for this call, so the program takes it over from the C library.
extern "C" [[gnu::visibility("default")]] int fdatasync(int descriptor) { return FaultyDisk::synchronise(descriptor); }

namespace {

class KeyDbFaults : public KeyDbFile, public testing::WithParamInterface<Fault> {
protected:
    /// Interrupts `change` at each of its steps in turn. What its caller is told must be what the database holds.
    void interruptEverywhere(const std::function<void(Store&)>& change, const std::string& after) {
        const std::string before = contents();
        for (int n = 1; !HasFailure(); ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            writeFile(path, original);
            ZOVDBDataStore store = databaseStore(path);
            const auto attempt = [&] {
                const FaultyDisk disk(GetParam(), n);
                change(store);
            };
            const bool kill = GetParam() == Fault::Kill;
            // The kill happens in a child, whose counters this process does not see, so an exit
            // code of 0 takes the place of hasStruck().
            const bool finished = kill && waitFor(inChild(attempt)) == 0;
            // Who is killed is told nothing, but the journal shows how far it got.
            const bool made = kill ? listFiles(dir.path()).size() == 1 && readFile(path) != original : isMade(attempt);
            // Opening the database here also rolls back a journal that a killed child left, so the
            // next round starts without one.
            EXPECT_EQ(contents(), made ? after : before);
            if (kill ? finished : !FaultyDisk::hasStruck()) {
                // The change ran to its end without a fault. Requiring more than ten steps makes
                // the test fail if the replaced calls were not used.
                EXPECT_TRUE(made && n > 10);
                return;
            }
            if (made) continue;
            // The store that failed is still good, with the old password.
            EXPECT_EQ(store.updateItem(request, request), 1);
            EXPECT_EQ(labelsOf(store, Store::KEYCERT_INDEX_ALL), "root leaf ");
        }
    }

    static bool isMade(const std::function<void()>& attempt) {
        try {
            attempt();
            return true;
        } catch (const ZOVDBException& e) {
            EXPECT_EQ(e.getError(), 574009);
            // An error after the change took hold may happen only if the faults continue, and the
            // message has to say so. With a single fault an error means that nothing changed.
            return GetParam() == Fault::FailFromThenOn && e.getMessage().view().starts_with("The change is made");
        }
    }

    /// Each password that opens the database, with the pairs and requests whose key is the right one.
    std::string contents() const {
        std::string text;
        // Both passwords are tried, so a database that opens with neither or with both gives a
        // text that matches no expectation. Before a change it is "first password: root leaf /
        // request ".
        for (const std::string password : {"first password", "second password"}) {
            try {
                const auto store = databaseStore(path, {.password = password, .mode = kReadOnly.mode});
                text += password + ": " + labelsOf(store, Store::KEYCERT_INDEX_ALL) + "/ " +
                        labelsOf(store, Store::KEYCERTREQ_INDEX_ALL);
                const auto root = byLabel(store, Store::KEYCERT_INDEX_LABEL, "root");
                EXPECT_TRUE(root && root->getKey().compare(ca.privateKey) == 0);
            } catch (const ZOVDBException& e) {
                EXPECT_EQ(e.getError(), 574016);
            }
        }
        return text;
    }
};

TEST_P(KeyDbFaults, SetPasswordIsAllOrNothing) {
    interruptEverywhere(
        [](Store& store) { store.setPassword(passwordOf("first password"), passwordOf("second password")); },
        "second password: root leaf / request ");
    // An old row can stay legible in the unused space of a page, so the raw file is searched for
    // 60 bytes from the second page of the original.
    EXPECT_EQ(readFile(path).find(original.substr(2 * 4096 - 100, 60)), std::string::npos) << "the old wrapping stays";
}

TEST_P(KeyDbFaults, UpdatingAPairIsAllOrNothing) {
    interruptEverywhere([&](Store& store) { store.updateItem(pairItem(leaf, "leaf"), pairItem(leaf, "new")); },
                        "first password: root new / request ");
}

TEST_P(KeyDbFaults, ReceivingACertificateIsAllOrNothing) {
    // The certificate carries the public key of the waiting request, so the update joins it to the
    // stored private key: the request disappears and a pair labelled issued takes its place.
    const ZOVCertItem issued = certItem(makeIdentity("CN=pending", &ca, {}, pendingKeys), "issued");
    interruptEverywhere([&](Store& store) { store.updateItem(request, issued); },
                        "first password: root leaf issued / ");
}

INSTANTIATE_TEST_SUITE_P(Each, KeyDbFaults, testing::Values(Fault::Kill, Fault::FailOnce, Fault::FailFromThenOn));

TEST_F(KeyDbFile, AFileThatWasMovedAwayLeavesItsSuccessorsJournalAlone) {
    ZOVDBDataStore old = databaseStore(path);
    const std::string backup = dir / "backup";
    ASSERT_EQ(rename(path.c_str(), backup.c_str()), 0);
    ZOVDBDataStore successor = databaseStore(path, kCreateDatabase);
    const std::string empty = readFile(path);
    const ZOVKeyCertItem item = pairItem(makeCa(), "new");
    // Kills the insertion one step later each time until the file itself has been changed, so that
    // a journal that must be rolled back lies next to it.
    for (int n = 1; readFile(path) == empty; ++n) {
        ASSERT_NE(waitFor(inChild([&] {
                      const FaultyDisk disk(Fault::Kill, n);
                      successor.insertItem(item);
                  })),
                  0);
    }
    // Rolling that journal back into the moved file would destroy it, and removing the journal
    // would leave the successor half written.
    EXPECT_EQ(labelsOf(old, Store::KEYCERT_INDEX_ALL), "root leaf ");
    EXPECT_ZOV_THROW(old.insertItem(item), ZOVDBException, 574009);
    EXPECT_TRUE(readFile(backup) == original);
    EXPECT_TRUE(successor.isEmpty());
    EXPECT_TRUE(readFile(path) == empty);
}

// Beyond the limit a write would raise SIGXFSZ, which kills the process and leaves the journal behind.
TEST_F(KeyDbFile, AChangeBeyondTheFileSizeLimitIsReportedAndLeavesTheOldContent) {
    // It grows the file by several pages, so that some limits stop the journal and others the file itself.
    const std::string names = tlv(0x30, tlv(0x82, std::string(30000, 'a') + ".example"));
    const ZOVCertItem big =
        certItem(makeLeaf(ca, "CN=big", extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, names)), "big");
    enum Outcome { kMade, kRefusedThenMade, kOtherError, kOldContentLost };
    constexpr rlim_t kStep = 2048;
    rlim_t limit = 0;
    for (;; limit += kStep) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const int outcome = waitFor(inChild([&] {
            ZOVDBDataStore store = databaseStore(path);
            try {
                // Its scope ends before the handler runs, so the limit is gone when the content is
                // checked and the insertion repeated.
                const FileSizeLimit low(limit);
                store.insertItem(big);
                _exit(kMade);
            } catch (const ZOVDBException& e) {
                if (e.getError() != 574009) _exit(kOtherError);
            }
            const bool old = labelsOf(databaseStore(path), Store::CERT_INDEX_ALL).empty() && readFile(path) == original;
            if (!old) _exit(kOldContentLost);
            // The store that failed is still good.
            store.insertItem(big);
            _exit(kRefusedThenMade);
        }));
        ASSERT_TRUE(outcome == kMade || outcome == kRefusedThenMade) << "outcome " << outcome;
        EXPECT_EQ(labelsOf(databaseStore(path), Store::CERT_INDEX_ALL), "big ");
        EXPECT_EQ(listFiles(dir.path()).size(), 1U);
        if (outcome == kMade) break;
        writeFile(path, original);
    }
    EXPECT_GT(limit, original.size() + 4096) << "some limits let the whole journal through and stop the file";

    const std::string created = dir / "new.kdb";
    EXPECT_EQ(waitFor(inChild([&] {
                  const FileSizeLimit none(0);
                  EXPECT_ZOV_THROW(connectFile(created, kCreateDatabase), ZOVDBException, 574009);
                  // The parent does not see a failed expectation in the child, so it has to travel
                  // as an exit code.
                  if (testing::Test::HasFailure()) _exit(2);
              })),
              0);
    EXPECT_EQ(listFiles(dir.path()).size(), 1U);
}

TEST_F(KeyDbFile, AFailedCreationLeavesNoFile) {
    // Only the first step fails, so calls that clean up afterwards go through.
    const FaultyDisk disk(Fault::FailOnce, 1);
    EXPECT_ZOV_THROW(connectFile(dir / "new.kdb", kCreateDatabase), ZOVDBException, 574009);
    EXPECT_EQ(listFiles(dir.path()).size(), 1U);
}

}  // namespace
