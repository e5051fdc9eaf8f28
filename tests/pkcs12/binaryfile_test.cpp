// The locked file and the string image under a PKCS #12 store.
#include "children.h"
#include "support/expect.h"
#include "support/heapwatch.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs12/zoviostream.h>
#include <zov/runtime/zoverrors.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace {

using namespace zovtest;

// The tests drive BinaryFile, and in one case BinaryBuf, through the read, write and clone of
// BinaryIo. Images are compared through this helper, whose buffer starts with old content that a
// read has to replace, even when the image is empty. Objects on one file within a process share
// its lock, so what the lock denies to others is tried from forked children. The later tests break
// writes off by limits, kills and competing openers, and check that a whole image survives.
std::string imageOf(BinaryIo& io) {
    ZOVBuffer image = bufferOf("stale");
    EXPECT_EQ(io.read(image), 0);
    return bytesOf(image);
}

class Pkcs12File : public testing::Test {
protected:
    // Which kinds of opening another process is granted.
    std::string othersMay() const {
        // The attempt runs in a fork because this process would share its own lock. The child has
        // inherited the parent's objects and must still count as a stranger. It exits with 0 if
        // the open succeeds, 1 if the lock refuses it and 2 on another error, which fails the
        // test.
        const auto may = [&](bool readOnly) {
            const int status = statusOf(startChild([&] {
                const int code = codeOf([&] { BinaryFile(path.c_str(), readOnly); });
                return code == 0 ? 0 : code == ZOVDB_ERR_DB_LOCK_FAILED ? 1 : 2;
            }));
            EXPECT_TRUE(status == 0 || status == 1);
            return status == 0;
        };
        // Writing is tried first because it is the stronger right: "write" means that no lock is
        // held, "read" a shared one and "nothing" an exclusive one.
        return may(false) ? "write" : may(true) ? "read" : "nothing";
    }

    struct stat statusOfFile() const {
        struct stat status = {};
        EXPECT_EQ(stat(path.c_str(), &status), 0);
        return status;
    }

    // The directory has to be declared before the path, whose initializer uses it.
    TempDir dir;
    const std::string path = dir / "keys.p12";
};

TEST_F(Pkcs12File, OpensOrCreatesAsAsked) {
    const auto record = [&](int type) {
        // The base name and the extension add up to the fixture's path. As the checks below show,
        // type 1 needs an existing file, 0 creates a missing one, 2 refuses an existing one and 3
        // accepts it.
        return ZOVDBConnectInfo::FILE((dir / "keys").c_str(), {}, ZOVDBConnectInfo::ConnectType(type),
                                      ZOVDBConnectInfo::ACCESS_READ_WRITE, nullptr, ".p12", "", "", false);
    };
    const char* const unable = "Unable to open/create file";
    EXPECT_ZOV_THROW(BinaryFile(path.c_str(), true), ZOVException, ZOVDB_ERR_DB_NOT_EXIST, unable);
    EXPECT_ZOV_THROW(BinaryFile{record(1)}, ZOVException, ZOVDB_ERR_DB_NOT_EXIST, unable);
    EXPECT_ZOV_THROW(BinaryFile(dir.path().c_str(), false), ZOVException, ZOVDB_ERR_DB_NOT_OPENED, unable);
    EXPECT_ZOV_THROW(BinaryFile((dir / "no/such").c_str(), false), ZOVException, ENOENT,
                     "could not create new file: " + dir / "no/such");
    // None of the failed attempts may leave a file behind.
    EXPECT_TRUE(listFiles(dir.path()).empty());

    BinaryFile created(record(0));
    EXPECT_EQ(imageOf(created), "");
    EXPECT_EQ(statusOfFile().st_mode & ALLPERMS, 0600U);
    EXPECT_FALSE(created.isReadOnly());
    EXPECT_ZOV_THROW(BinaryFile{record(2)}, ZOVException, ZOVDB_ERR_DB_ALREADY_EXISTS,
                     "could not create new file (file exists): " + path);
    EXPECT_NO_THROW(BinaryFile{record(3)});

    // It shares a descriptor that can write.
    BinaryFile reader(path.c_str(), true);
    EXPECT_TRUE(reader.isReadOnly());
    // The system would let this write through, so the object itself has to refuse it.
    EXPECT_ZOV_THROW(reader.write(bufferOf("x")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
}

TEST_F(Pkcs12File, WhatCannotBeReadDoesNotPassForEmpty) {
    // A plain blocking open of a FIFO without a writer would hang here. The constructor is
    // expected to return, and the read to fail.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    for (const std::string& name : {dir.path(), path, std::string("/dev/null")}) {
        BinaryFile file(name.c_str(), true);
        EXPECT_ZOV_THROW(imageOf(file), ZOVException, ZOVDB_ERR_DB_READ_FAILED);
    }
}

TEST_F(Pkcs12File, AWriteKeepsLinkAndModeAndWipesItsCopies) {
    const std::string secret = "a key in the clear, as some files have";
    dir.write("keys.p12", secret);
    // This differs from the 0600 of a newly created file, so a replacement with the default mode
    // would be noticed.
    chmod(path.c_str(), 0640);
    std::filesystem::create_symlink("keys.p12", dir / "link");
    {
        const HeapWatch watch(secret);
        {
            BinaryFile file((dir / "link").c_str(), false);
            ZOVBuffer image;
            file.read(image);
            file.write(image);
            EXPECT_EQ(file.write(bufferOf("short")), 5);
        }
        // The count is taken after the file and the buffer are destroyed, so that their
        // destructors have had their turn at wiping.
        EXPECT_EQ(watch.leaks(), 0);
    }
    EXPECT_EQ(readFile(path), "short");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(statusOfFile().st_mode & ALLPERMS, 0640U);
    EXPECT_EQ(listFiles(dir.path()).size(), 2U);
}

TEST_F(Pkcs12File, TheLockLastsAsLongAsAnyObjectNeedsIt) {
    dir.write("keys.p12", "old");
    auto reader = std::make_unique<BinaryFile>(path.c_str(), true);
    EXPECT_EQ(othersMay(), "read");

    auto writer = std::make_unique<BinaryFile>(path.c_str(), false);
    EXPECT_EQ(othersMay(), "nothing");
    writer->write(bufferOf("new"));
    // The write may have put a new inode under the name, and the lock has to cover that one too.
    EXPECT_EQ(othersMay(), "nothing");
    EXPECT_EQ(imageOf(*reader), "new");

    // Each of these closes a descriptor of the file.
    delete writer->clone();
    BinaryFile(path.c_str(), false).write(bufferOf("newer"));
    // Classic POSIX record locks vanish when the process closes any descriptor of the file, so
    // even this plain read could lose one.
    readFile(path);
    std::unique_ptr<BinaryIo> clone(writer->clone());
    writer.reset();
    EXPECT_EQ(othersMay(), "nothing");

    // A child that has inherited the descriptor neither gives the lock up nor keeps it alive.
    EXPECT_EQ(statusOf(startChild([&] { return clone.reset(), reader.reset(), 0; })), 0);
    EXPECT_EQ(othersMay(), "nothing");
    // This child keeps the inherited descriptor open. A lock bound to the open file description
    // would outlive the parent's close, so the parent has to give it up explicitly.
    const pid_t heir = startChild(pause);
    clone.reset();
    // With the last writer gone, the exclusive lock falls back to the shared one that the reader
    // still needs.
    EXPECT_EQ(othersMay(), "read");
    reader.reset();
    EXPECT_EQ(othersMay(), "write");
    kill(heir, SIGKILL);
    statusOf(heir);
}

TEST_F(Pkcs12File, ARefusedWriterLeavesTheReadersTheirLock) {
    dir.write("keys.p12", "old");
    const BinaryFile reader(path.c_str(), true);
    // The lock of another open file description stands in for another process's.
    const int otherProcess = open(path.c_str(), O_RDONLY);
    // The zeros matter: the range starts at offset 0, and F_OFD_SETLK demands an l_pid of 0.
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(otherProcess, F_OFD_SETLK, &lock), 0);
    EXPECT_ZOV_THROW(BinaryFile(path.c_str(), false), ZOVException, ZOVDB_ERR_DB_LOCK_FAILED);
    close(otherProcess);
    // The foreign lock is gone by now, so what keeps writers out is the reader's own lock, which
    // the failed upgrade must not have dropped.
    EXPECT_EQ(othersMay(), "read");
}

TEST_F(Pkcs12File, NobodysChangeIsUndone) {
    dir.write("keys.p12", "first");
    ZOVString string("first");
    BinaryFile file(path.c_str(), false);
    BinaryBuf buffer(string);
    for (BinaryIo* one : std::initializer_list<BinaryIo*>{&file, &buffer}) {
        EXPECT_EQ(imageOf(*one), "first");
        const std::unique_ptr<BinaryIo> other(one->clone());
        other->write(bufferOf("other"));
        // A write is accepted only while the image is still the one that this object last read or
        // wrote. The clone starts with the knowledge of its source, so its own write passes.
        EXPECT_ZOV_THROW(one->write(bufferOf("undoes")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
        other->write(bufferOf(""));
        EXPECT_EQ(imageOf(*one), "");
        one->write(bufferOf("last"));
    }
    EXPECT_EQ(string.view(), "last");

    // Programs that ignore the lock: one writes in place, and one puts another file there.
    dir.write("keys.p12", "LAST");
    // "LAST" is as long as "last", so comparing sizes would miss the change.
    EXPECT_ZOV_THROW(file.write(bufferOf("undoes")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
    // Reading makes the object current again, so the next refusal is due to the renamed file
    // alone.
    imageOf(file);
    std::filesystem::rename(dir.write("backup", "backup"), path);
    EXPECT_ZOV_THROW(file.write(bufferOf("undoes")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
    EXPECT_EQ(readFile(path), "backup");
}

TEST_F(Pkcs12File, AWriteThatDoesNotFitLeavesTheOldImageEvenInAnUnwritableDirectory) {
    const std::string old(300, 'o');
    // A writable directory lets the image be replaced by a new file. In one with mode 0555 no file
    // can be created, and the old one has to be overwritten in place.
    for (const mode_t directoryMode : {0777, 0555}) {
        const bool inPlace = directoryMode == 0555;
        dir.write("keys.p12", old);
        chmod(dir.path().c_str(), directoryMode);
        const ino_t inode = statusOfFile().st_ino;
        const int status = statusOf(startChild([&] {
            // The digests load the crypto provider from beside the library, in a build tree that the other user may
            // not be able to enter: load it first, so that the other user needs nothing but the scratch folder.
            ZOVKRYUtility::digestData_SHA256(viewOf("load"), nullptr);
            constexpr uid_t kNobody = 65534;  // No directory is closed to root.
            // The order counts: once setuid has given up root, neither chown nor setgid would be
            // allowed.
            if (getuid() == 0 && (chown(path.c_str(), kNobody, kNobody) || setgid(kNobody) || setuid(kNobody)))
                return 1;
            BinaryFile file(path.c_str(), false);
            imageOf(file);
            // Exceeding this limit raises SIGXFSZ, and a child killed by it would give the status
            // -1. The limit cannot be raised again without privilege, which is one more reason for
            // the fork.
            const rlimit limit = {100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Both sizes exceed the limit of 100, one shorter and one longer than the 300 bytes of
            // the old image.
            for (const std::size_t size : {200, 400}) {
                if (codeOf([&] { file.write(bufferOf(std::string(size, 'n'))); }) != ZOVDB_ERR_DB_WRITE_FAILED)
                    return 2;
                if (readFile(path) != old) return 3;
            }
            file.write(bufferOf("fits"));
            return 0;
        }));
        // The directory is made writable again before the checks, for the next round and for the
        // cleanup.
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readFile(path), "fits");
        EXPECT_EQ(statusOfFile().st_ino == inode, inPlace);
        EXPECT_EQ(listFiles(dir.path()).size(), 1U);
    }
}

TEST_F(Pkcs12File, AKillLeavesAWholeImageThatIsNoOlderThanTheLastOneReported) {
    // Each number has its own length and its own fill byte, so a cut or mixed image equals none of
    // them.
    const auto image = [](unsigned char number) { return std::string(20000 + 97 * number, static_cast<char>(number)); };
    for (int round = 0; round < 40; ++round) {
        dir.write("keys.p12", image(0));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = startChild([&] {
            BinaryFile file(path.c_str(), false);
            // A number is reported after its image is written and before the next write starts.
            // The last report is 254, so the number plus one below still fits a byte.
            for (unsigned char done = 0; done < 255 && write(reports[1], &done, 1) == 1;) {
                file.write(bufferOf(image(++done)));
            }
            return 0;
        });
        // Without this the parent would hold the pipe open itself, and its reads would not end
        // after the child's death.
        close(reports[1]);
        unsigned char reported = 0;
        ASSERT_EQ(read(reports[0], &reported, 1), 1);
        // The delay grows from 0 to 39 * 131 = 5109 microseconds, so the kills fall at different
        // points of the writes.
        usleep(round * 131);
        kill(child, SIGKILL);
        statusOf(child);
        while (read(reports[0], &reported, 1) == 1) continue;
        close(reports[0]);

        BinaryFile file(path.c_str(), false);
        const std::string found = imageOf(file);
        // The kill can come between a finished write and its report, so the next image is right as
        // well.
        ASSERT_TRUE(found == image(reported) || found == image(reported + 1)) << round;
    }
}

// While the file is being replaced, an opener can get the lock of an inode that has just lost its name.
TEST_F(Pkcs12File, AnOpenerNeverSlipsInDuringAWrite) {
    BinaryFile file(path.c_str(), false);
    const pid_t opener = startChild([&] {
        while (codeOf([&] { BinaryFile(path.c_str(), false); }) == ZOVDB_ERR_DB_LOCK_FAILED) continue;
        return 1;
    });
    for (int i = 0; i < 200; ++i) file.write(bufferOf("image"));
    kill(opener, SIGKILL);
    // -1 stands for death by the signal: the opener was still being refused. Had it got in or met
    // another error, it would have exited with 1.
    EXPECT_EQ(statusOf(opener), -1);
}

}  // namespace
