// The layer over the operating system.
#include "runtime/filedescriptor.h"
#include "support/expect.h"
#include "support/fakeclock.h"
#include "support/trace.h"

#include <zov/runtime/zovmutex.h>
#include <zov/runtime/zovsystem.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zovtest;

namespace {

TEST(Paths, SplitIntoPieces) {
    // The path, then its file name, extension, base name and directory. The last dot of the file
    // name starts the extension, so a dot in a directory does not count, and ".profile" is all
    // extension. A path without a directory gives "./".
    const char* const cases[][5] = {
        {"/etc/keys.db.kdb", "keys.db.kdb", ".kdb", "/etc/keys.db", "/etc/"},
        {".profile", ".profile", ".profile", "", "./"},
        {"/a.b/c", "c", "", "/a.b/c", "/a.b/"},
        {"a/", "", "", "a/", "a/"},
        {"", "", "", "", "./"},
    };
    for (const auto& row : cases) {
        const char* const* expected = row;
        // Same order as the columns: the pointer starts at the input and moves on one column
        // before each comparison.
        for (const auto piece : {zov_filename, zov_extnname, zov_basename, zov_dirname}) {
            ZOVString path = row[0];
            // The same object is input and output, so the path must be read before the result is
            // written over it.
            EXPECT_EQ(piece(path, path), 0);
            EXPECT_EQ(path, *++expected) << row[0];
        }
    }
}

TEST(Paths, BecomeAbsoluteAndReduced) {
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    ZOVString start;
    ASSERT_EQ(zov_getcwd(start), 0);
    ASSERT_EQ(zov_chdir("/usr"), 0);
    // Relative paths are joined to /usr, and ".." at the root stays at the root. A "." or ".." is
    // reduced only when a slash follows it, so "/a/.." stays as it is. "..." and "..a" are
    // ordinary names, and an empty path stays empty.
    const char* const cases[][2] = {
        {"x/../y", "/usr/y"},
        {"/a/./b//c", "/a/b/c"},
        {"/../x", "/x"},
        {"/a/b/../../../c/", "/c/"},
        {"/a//./../b", "/b"},
        {"/a/..", "/a/.."},
        {".", "/usr/."},
        {"//.../..a/", "/.../..a/"},
        {"", ""},
    };
    for (const auto& row : cases) {
        ZOVString path = row[0];
        EXPECT_EQ(zov_fullpath(path, path), 0);
        EXPECT_EQ(path, row[1]) << row[0];
    }

    ZOVString result;
    zov_chdir("/");
    zov_getcwd(result);
    EXPECT_EQ(result, "/");
    {
        // Made the working directory and then removed at the end of the block, which leaves the
        // process without a valid one.
        const TempDir gone;
        zov_chdir(gone.path());
        EXPECT_EQ(zov_isdir(gone.path()), 1);
        EXPECT_EQ(zov_isdir(gone.write("file", "")), 0);
    }
    // A relative path cannot be completed now. The call fails and empties the result, which held
    // "/" until then.
    EXPECT_EQ(zov_fullpath(result, "x"), -1);
    EXPECT_EQ(result, "");
    zov_chdir(start);
}

/// What another process gets when it opens the file with a lock: 'y' it may, 'n' it is refused.
char lockedOpenElsewhere(const std::string& path, bool exclusive) {
    const pid_t child = fork();
    if (child == 0) {
        // Both start with values that the checks below would not accept, so a call that fails to
        // set them gives '?'.
        int file = 0;
        int lock = -1;
        const int result =
            exclusive ? zov_openExclusive(file, path, O_RDWR, 0, &lock) : zov_openSharedRead(file, path, 0, &lock);
        // _exit() ends the child at once, without the exit handlers and buffered output that it
        // has inherited from the test process. The answer travels as the exit status, which has
        // room for one character.
        _exit(result == 0 && lock == 0 ? 'y' : result == -1 && file == -1 && lock == EAGAIN ? 'n' : '?');
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<char>(WEXITSTATUS(status));
}

TEST(Files, LockedOpensExcludeOtherProcesses) {
    const TempDir dir;
    const std::string path = dir.write("keys", "content");
    int file = 0;
    // A shared read never creates the file, even when O_CREAT is passed, and a failed open sets
    // the descriptor to -1.
    EXPECT_EQ(zov_openSharedRead(file, dir / "missing", O_CREAT), ENOENT);
    EXPECT_EQ(file, -1);

    // O_TRUNC has no effect here either: the seven bytes of "content" are still there.
    ASSERT_EQ(zov_openSharedRead(file, path, O_RDWR | O_TRUNC), 0);
    EXPECT_EQ(zov_filesize(file), 7);
    EXPECT_EQ(lockedOpenElsewhere(path, false), 'y');
    // Readers share the file with each other, but a reader keeps a writer out. The exclusive open
    // below keeps out readers as well.
    EXPECT_EQ(lockedOpenElsewhere(path, true), 'n');
    close(file);

    ASSERT_EQ(zov_openExclusive(file, path, O_RDWR, 0), 0);
    EXPECT_EQ(lockedOpenElsewhere(path, false), 'n');
    // The file is still open here, so it is the unlock and not the close that lets the other
    // process in.
    EXPECT_EQ(zov_unlockfile(file, 0, 1), 0);
    EXPECT_EQ(lockedOpenElsewhere(path, true), 'y');
    close(file);
}

TEST(Files, ReadReplacesTheBufferUnlessItFails) {
    ZOVString name;
    bool mustDelete = true;
    std::FILE* const stream = zov_tmpfile(name, mustDelete);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(name, "tmpfile");
    // The caller is told that there is nothing to delete: the name is a mere label.
    EXPECT_FALSE(mustDelete);
    const int file = zov_fileno(stream);
    EXPECT_EQ(zov_write(file, viewOf("0123456789")), 10);
    EXPECT_EQ(zov_chsize(file, 6), 0);
    // Writing has left the position at 10, beyond the new end at 6.
    lseek(file, 0, SEEK_SET);

    ZOVBuffer buffer = bufferOf("old");
    buffer.setSensitiveData();
    // A failed read leaves the old bytes in place, both for a count and for the whole file.
    EXPECT_EQ(zov_read(-1, buffer, ZOV_READ_WHOLE_FILE), -1);
    EXPECT_EQ(zov_read(-1, buffer, 4), -1);
    EXPECT_EQ(bytesOf(buffer), "old");
    EXPECT_EQ(zov_read(file, buffer, 2), 2);
    // The whole file means the rest from the present position: after "01" has been read, "2345"
    // remains, and it replaces what the buffer held.
    EXPECT_EQ(zov_read(file, buffer, ZOV_READ_WHOLE_FILE), 4);
    EXPECT_EQ(bytesOf(buffer), "2345");
    EXPECT_TRUE(buffer.isSensitiveData());
    // The end of the file is no failure: the result is 0 and the buffer is emptied.
    EXPECT_EQ(zov_read(file, buffer, 4), 0);
    EXPECT_TRUE(buffer.empty());
    std::fclose(stream);
}

TEST(FileDescriptor, ReadsToTheEndWithinItsLimit) {
    const TempDir dir;
    std::string content;
    for (int i = 0; content.size() < 200'000; ++i) content += std::to_string(i);
    const std::string path = dir / "file";
    auto created = zov::FileDescriptor::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    EXPECT_TRUE(created.writeAll(zov::asBytes(content)));
    EXPECT_TRUE(created.close());

    ZOVASNBuffer out;
    out.append("kept");
    // One byte less than the file holds, so the limit is exceeded; the read below shows that a
    // limit equal to the size is enough. "kept" in front of the content there proves that the two
    // failed reads added nothing.
    EXPECT_FALSE(zov::FileDescriptor::open(path.c_str(), O_RDONLY).readAll(out, content.size() - 1));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(zov::FileDescriptor::open(dir.path().c_str(), O_RDONLY).readAll(out));
    // errno is checked straight after each call, before another call can change it.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(zov::FileDescriptor::open(path.c_str(), O_RDONLY).readAll(out, content.size()));
    EXPECT_EQ(bytesOf(out), "kept" + content);

    // A pipe tells no size, and gives its bytes a part at a time.
    std::FILE* const pipe = popen(("cat " + path).c_str(), "r");
    out.clear();
    // The descriptor object gets a duplicate of its own, since pclose() closes the stream's
    // descriptor later.
    EXPECT_TRUE(zov::FileDescriptor(dup(fileno(pipe))).readAll(out));
    EXPECT_EQ(bytesOf(out), content);
    pclose(pipe);

    // A write to /dev/full fails with ENOSPC on Linux, which stands in for a full disk.
    EXPECT_FALSE(zov::FileDescriptor::open("/dev/full", O_WRONLY).writeAll(zov::asBytes(content)));
    EXPECT_EQ(errno, ENOSPC);
}

TEST(BoundedCopies, WriteNothingWhenABoundIsExceeded) {
    char target[] = "-----";
    const ZOVString text = "abcd";
    const ZOVASNCBuffer view = viewOf("wxyz");
    EXPECT_ZOV_THROW(zov_memcpy_s(target, 3, text, 4), ZOVASNException, ASN_NO_MEMORY, "to buf failed bounds check");
    // The source's bound is its four characters: the terminator is not counted as a fifth.
    EXPECT_ZOV_THROW(zov_memcpy_s(target, 5, text, 5), ZOVASNException, ASN_NO_MEMORY, "from buf failed bounds check");
    EXPECT_ZOV_THROW(zov_memcpy_s(target, 3, view, 4), ZOVASNException, ASN_NO_MEMORY, "to buf failed bounds check");
    EXPECT_ZOV_THROW(zov_memcpy_s(target, 5, view, 5), ZOVASNException, ASN_NO_MEMORY);
    // The target's bound admits any count, so the source's has to refuse. Cut to 32 bits, the
    // count would be 1 and would pass.
    EXPECT_ZOV_THROW(zov_memcpy_s(target, ~0UL, view, (1UL << 32) + 1), ZOVASNException, ASN_NO_MEMORY);
    EXPECT_ZOV_THROW(zov_memset_s(target, 4, 0, 5), ZOVASNException, ASN_NO_MEMORY,
                     "zov_memset_s: failed bounds check");
    EXPECT_STREQ(target, "-----");

    // The three calls overlap from the left: "abcd-", then "wxcd-", then "*xcd-".
    zov_memcpy_s(target, 4, text, 4);
    zov_memcpy_s(target, 2, view, 2);
    zov_memset_s(target, 1, '*', 1);
    EXPECT_STREQ(target, "*xcd-");
}

// The seconds since 1970 outgrow 32 bits in 2106. Only the signature that has no room for more cuts them.
TEST(Clock, ReadsPast2106WhereverThereIsRoom) {
    const TempDir dir;
    for (const int year : {2107, 2300, 9998}) {
        SCOPED_TRACE(year);
        const long noon = midYear(year);
        const FakeClock clock(noon);
        // The subtraction is done in unsigned 32-bit arithmetic, so it stays right when the low
        // bits wrap. The clock goes on running from noon, hence the allowance of 60 seconds.
        const auto lowBitsNearNoon = [&](std::uint32_t seconds) {
            return seconds - static_cast<std::uint32_t>(noon) < 60;
        };

        double seconds = 0;
        zov_getMilliSecTime(seconds);
        EXPECT_NEAR(seconds, static_cast<double>(noon), 60);
        unsigned int low = 0, milliseconds = 0;
        // This signature returns the seconds in 32 bits, so just their low part can be compared;
        // the one with a double above gives them whole.
        zov_getMilliSecTime(low, milliseconds);
        EXPECT_TRUE(lowBitsNearNoon(low)) << low;

        // The fields of a trace record have 32 bits; the settings record gives the whole time as text.
        const std::string path = dir / std::to_string(year);
        // Starting and stopping a trace writes five records. Each year has a file of its own, so
        // the records of one do not mix with another's.
        ZOVTrace(ZOVTrace::NOBUFFERING, ZOVTrace::ALL, ZOVTrace::ALL, path.c_str(), 0, 0).turnOff();
        const std::vector<TraceRecord> records = parseTrace(readFile(path));
        ASSERT_EQ(records.size(), 5U);
        EXPECT_TRUE(records[3].text.ends_with(" " + std::to_string(year) + "\n")) << records[3].text;
        for (const TraceRecord& record : records) {
            EXPECT_TRUE(lowBitsNearNoon(record.seconds)) << record.seconds;
            // The extension repeats the seconds as four octets from offset 8, the highest first,
            // and they must agree with the record's own field.
            EXPECT_EQ(std::stoul(toHex(record.extension.substr(8, 4)), nullptr, 16), record.seconds);
        }
    }
}

TEST(Mutex, ReportsAnUnlockByWhoeverDoesNotHoldIt) {
    const TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    ZOVMutex mutex;
    // Error 1 is EPERM, the answer for a mutex that the caller does not hold. The throwing form
    // reports it by the exception alone and the other by a trace record alone, so just one record
    // is expected.
    EXPECT_ZOV_THROW(mutex.unlock(), ZOVException, ZOV_ERR_MUTEX_UNLOCK_FAILED, "zov_src_unlock: error 1");
    mutex.unlock_nothrow();
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"ZOVMutex::unlock_nothrow rc"});
}

TEST(Loader, ReportsItsOwnFailureAndNoStaleOne) {
    const TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    // Points at itself to start with a value that is not null, so that the check below proves that
    // a failed load clears it.
    void* library = &library;
    // A leftover error from earlier work. Were it taken for the loader's own, the result would be
    // EDOM.
    errno = EDOM;
    const int result = zov_load_library("/nowhere/libnothing.so", &library);
    EXPECT_TRUE(result == ENOENT || result == ZOV_ERR_LOAD_LIBRARY_FAILED) << result;
    EXPECT_EQ(library, nullptr);
    ASSERT_EQ(capture.records.size(), 2U);
    EXPECT_TRUE(capture.records[1].text.starts_with("dlopen errno: "));
    EXPECT_NE(capture.records[1].text.find(":/nowhere/libnothing.so: "), std::string::npos);

    ASSERT_EQ(zov_load_library("libm.so.6", &library), 0);
    void* address = nullptr;
    EXPECT_EQ(zov_get_func_address(library, "cos", &address), 0);
    EXPECT_NE(address, nullptr);
    // Again a stale error, as a missing symbol need not set errno. The result must be the
    // library's own code, and the address found before must be cleared.
    errno = EDOM;
    EXPECT_EQ(zov_get_func_address(library, "no such symbol", &address), ZOV_ERR_GET_FUNC_ADDRESS_FAILED);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(zov_free_library(library), 0);
    EXPECT_EQ(zov_free_library(nullptr), ZOV_ERR_FREE_LIBRARY_FAILED);
}

}  // namespace
