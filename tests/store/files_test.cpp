// Reading, creating and replacing files.
#include "store/replacefile.h"
#include "support/expect.h"
#include "support/own_process.h"
#include "support/trace.h"

#include <zov/runtime/zovutility.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

using namespace zovtest;
namespace fs = std::filesystem;

namespace {

// Runs ZOVUtility::writeBinaryFile and readBinaryFile and zov::replaceFile against real files,
// with a fresh TempDir for each test. Failures are provoked through the system itself: a file size
// limit, directory permissions, a looping symbolic link and a pipe. Results are then judged from
// outside the library, by stat, file content and the number of directory entries, so a temporary
// file left behind shows up as well as a wrong error code.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// The braces become the end iterator. The walk skips "." and "..", so an empty directory counts 0.
long entriesIn(const TempDir& dir) { return std::distance(fs::directory_iterator(dir.path()), {}); }

TEST(Files, WriteOnlyCreatesAndReadGivesItBack) {
    const TempDir dir;
    ZOVBuffer content = bufferOf("stale");
    // The files are named by size, "0" and "4". The second content has a zero, a CR LF and a byte
    // above 127, which text handling would damage.
    for (const std::string& bytes : {std::string(), fromHex("00 0d0a ff")}) {
        const std::string path = dir / std::to_string(bytes.size());
        EXPECT_EQ(ZOVUtility::writeBinaryFile(path, viewOf(bytes)), 0);
        // The path exists by now, so the write must fail, and the read below shows that the first
        // content stayed.
        EXPECT_EQ(ZOVUtility::writeBinaryFile(path, viewOf("other")), -1);
        // The buffer still holds "stale" in the first round, so reading an empty file has to clear
        // it.
        EXPECT_EQ(ZOVUtility::readBinaryFile(path, content), 0);
        EXPECT_EQ(bytesOf(content), bytes);
    }

    const TraceCapture trace(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    EXPECT_EQ(ZOVUtility::readBinaryFile(dir / "none", content), -1);
    EXPECT_EQ(ZOVUtility::readBinaryFile(dir.path(), content), -1);
    EXPECT_EQ(trace.texts(), (std::vector{"not found:" + dir / "none", "not file:" + dir.path()}));
    EXPECT_EQ(ZOVUtility::writeBinaryFile(dir / "none/file", viewOf("x")), -1);
}

TEST(Files, FailedWriteIsReportedAndLeavesOnlyTheOldContent) {
    const TempDir dir;
    const std::string path = dir.write("store", "old");
    const std::string large(5000, 'n');
    int created = 0;
    zov::FileReplacement replaced;
    {
        // Writing past the limit raises SIGXFSZ, whose default action ends the process, so both
        // calls must get through 5000 bytes against 1000 without dying.
        const FileSizeLimit limit(1000, SIG_DFL);
        created = ZOVUtility::writeBinaryFile(dir / "new", viewOf(large));
        replaced = zov::replaceFile(path, zov::asBytes(large));
    }
    EXPECT_EQ(created, -1);
    EXPECT_EQ(replaced.error, EFBIG);
    EXPECT_FALSE(replaced.file || replaced.refused);
    // A non-zero result of the callback stops the replacement and comes back as its error.
    EXPECT_EQ(zov::replaceFile(path, zov::asBytes(large), [](int) { return ENOLCK; }).error, ENOLCK);

    // A limit that comes into force after it was looked at stands for a disk that fills up half-way.
    {
        // The limit equals the 5000 bytes at first, so a check made ahead passes; the callback
        // then lowers it to 1000 and returns setrlimit's 0, which lets the replacement go on.
        const FileSizeLimit limit(large.size(), SIG_IGN);
        replaced = zov::replaceFile(path, zov::asBytes(large), [](int) {
            rlimit lower{};
            getrlimit(RLIMIT_FSIZE, &lower);
            lower.rlim_cur = 1000;
            return setrlimit(RLIMIT_FSIZE, &lower);
        });
    }
    EXPECT_EQ(replaced.error, EFBIG);
    EXPECT_EQ(readFile(path), "old");
    // Only "store" is left: neither the failed "new" nor a temporary file of the three failed
    // replacements.
    EXPECT_EQ(entriesIn(dir), 1);
}

TEST(Files, ReplacementKeepsLinkModeAndOwner) {
    const TempDir dir;
    // A name of 255 bytes is the longest that common file systems take, so a temporary name made
    // by lengthening it would fail.
    const std::string real = dir.write(std::string(255, 'r'), "old");
    fs::create_symlink(std::string(255, 'r'), dir / "link");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // Only root can give the file to another owner; other users skip chown and compare their own
    // ids.
    ASSERT_TRUE(geteuid() != 0 || chown(real.c_str(), 1234, 5678) == 0);
    const struct stat before = statusOf(real);

    const zov::FileReplacement replaced = zov::replaceFile(dir / "link", zov::asBytes("new"));
    ASSERT_EQ(replaced.error, 0);
    const struct stat after = statusOf(real);
    EXPECT_EQ(readFile(real), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(std::tie(after.st_mode, after.st_uid, after.st_gid),
              std::tie(before.st_mode, before.st_uid, before.st_gid));
    // The returned descriptor must be open on the file that now has the name, not on the one it
    // replaced.
    EXPECT_EQ(statusOf("/proc/self/fd/" + std::to_string(replaced.file.get())).st_ino, after.st_ino);
    EXPECT_EQ(entriesIn(dir), 2);
}

TEST(Files, ReplacementCreatesAPrivateFileAndReplacesNothingButFiles) {
    const TempDir dir;
    fs::create_symlink("target", dir / "dangling");
    EXPECT_EQ(zov::replaceFile(dir / "dangling", zov::asBytes("new")).error, 0);
    // The link's missing target is created, with access for its owner alone.
    EXPECT_EQ(statusOf(dir / "target").st_mode, S_IFREG | 0600U);

    fs::create_symlink("loop", dir / "loop");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(zov::replaceFile(dir / "loop", {}).error, ELOOP);
    EXPECT_EQ(zov::replaceFile(dir / "pipe", {}).error, EINVAL);
    EXPECT_EQ(zov::replaceFile(dir / "none/file", {}).error, ENOENT);
    // The entries are dangling, target, loop and pipe; the refused calls added nothing.
    EXPECT_EQ(entriesIn(dir), 4);
    EXPECT_EQ(zov::resolvePath("not there").view(), (fs::current_path() / "not there").string());
}

TEST(Files, UnwritableDirectoryRefusesReplacement) {
    const TempDir dir;
    const std::string path = dir.write("store", "old");
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // Root ignores permission bits, so the test gives up that user for the one call.
    ASSERT_TRUE(!root || seteuid(65534) == 0);
    const zov::FileReplacement replaced = zov::replaceFile(path, zov::asBytes("new"));
    // User and mode are restored before the outcome is checked; the saved user id is still 0,
    // which lets seteuid return to it.
    ASSERT_TRUE(!root || seteuid(0) == 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    EXPECT_TRUE(replaced.refused && replaced.error == EACCES);
    EXPECT_EQ(readFile(path), "old");
}

}  // namespace
