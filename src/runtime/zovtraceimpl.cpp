// Trace records and trace files. docs/formats.md describes them.

#include "runtime/zovtraceimpl.h"

#include "runtime/wallclock.h"

#include <zov/runtime/zovsystem.h>
#include <zov/runtime/zovvebglobal.h>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

constexpr char kSource[] = "zovtrace";

constexpr unsigned int kOwnRecord = 0x80000000;  // Beside the options, in place of a component.
constexpr size_t kFixedSize = 36;
constexpr size_t kExtensionSize = 32;
constexpr size_t kThreadTextSize = 16;
constexpr long kLockLength = 4;
constexpr size_t kLongestRotatedName = PATH_MAX - sizeof ".999";
constexpr unsigned int kFileMode = 0644;

/// Fills memory that is known to be large enough.
class FieldWriter {
public:
    explicit FieldWriter(unsigned char* start) : next_(start) {}

    void integer(unsigned long value, size_t size = 4) {
        while (size-- > 0) *next_++ = static_cast<unsigned char>(value >> (8 * size));
    }
    void hexadecimal(unsigned long value, size_t digits) {
        while (digits-- > 0) *next_++ = static_cast<unsigned char>("0123456789ABCDEF"[(value >> (4 * digits)) & 15]);
    }
    void text(std::string_view bytes) { next_ = std::copy(bytes.begin(), bytes.end(), next_); }

private:
    unsigned char* next_;
};

/// Raises a flag to the end of its scope.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

// The record's fields have 32 bits, which keep the low 32 bits of the seconds.
std::array<unsigned char, kExtensionSize> extension(const zov::WallClockReading& now) {
    std::array<unsigned char, kExtensionSize> bytes{};
    FieldWriter out(bytes.data());
    out.integer(kExtensionSize, 2);
    out.text("QUIB");
    out.integer(1, 2);
    out.integer(static_cast<std::uint32_t>(now.seconds));
    out.integer(now.milliseconds, 2);
    out.integer(kThreadTextSize, 2);
    out.hexadecimal(zov_gettid(), kThreadTextSize);
    return bytes;
}

/// From the key to the end of its line, line feed included; empty if the banner has no such line.
std::string_view bannerLine(std::string_view banner, std::string_view key) {
    const size_t start = banner.find(key);
    const size_t end = banner.find('\n', start);
    return end == std::string_view::npos ? std::string_view() : banner.substr(start, end + 1 - start);
}

std::string versionText() {
    std::string text = "\n";
    for (const char* key : {"InternalName:", "FileVersion:", "TesselInfo:"}) text += bannerLine(zovveb_SCCSInfo, key);
    return text;
}

bool lockForWriting(const zov::FileDescriptor& file) {
    return zov_lockfile(file.get(), 0, kLockLength, ZOV_LOCK_EXCLUSIVE) == 0;
}

zov::FileDescriptor createEmpty(const ZOVString& path) {
    return zov::FileDescriptor::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND, kFileMode);
}

}  // namespace

struct ZOVTraceImpl::Record {
    unsigned int component;
    std::string_view source;
    unsigned long line;
    unsigned int event;
    std::string_view text;
    ZOVTraceThread thread;

    size_t textFieldSize() const { return text.empty() ? 0 : text.size() + 1 + 2 * kExtensionSize; }
    size_t size() const { return kFixedSize + source.size() + textFieldSize(); }

    zov::Bytes encode(unsigned char* start) const {
        const zov::WallClockReading now = zov::readWallClock();

        FieldWriter out(start);
        out.integer(component);
        out.integer(static_cast<std::uint32_t>(now.seconds));
        out.integer(zov_getpid());
        out.integer(static_cast<unsigned int>(thread.number));
        out.integer(event);
        out.integer(static_cast<unsigned int>(thread.depth));
        out.integer(source.size());
        out.text(source);
        out.integer(line);
        out.integer(textFieldSize());
        if (!text.empty()) {
            out.text(text);
            out.integer(0, 1);
            for (const unsigned char byte : extension(now)) out.hexadecimal(byte, 2);
        }
        return {start, size()};
    }
};

int ZOVTraceThread::nextID() {
    static std::atomic<unsigned int> last{0};
    return static_cast<int>(++last);
}

ZOVTraceImpl::ZOVTraceImpl(const ZOVTrace& trace, unsigned int options, unsigned long maxFileSize,
                           unsigned long fileCount)
    : options(options), maxFileSize(maxFileSize), fileCount(fileCount), trace_(trace), creatingThread_(zov_gettid()) {}

int ZOVTraceImpl::GetOpsysData(char* text) {
    utsname system{};
    const int length = uname(&system) == 0
                           ? std::snprintf(text, kOpsysDataSize, "%s %s %s %s %s", system.sysname, system.nodename,
                                           system.release, system.version, system.machine)
                           : std::snprintf(text, kOpsysDataSize, "uname failed errno=%d", errno);
    return std::clamp(length, 0, static_cast<int>(kOpsysDataSize) - 1);
}

// The entry and the exit of one operation carry the same depth.
ZOVTraceThread ZOVTraceImpl::stepThread(unsigned int event) {
    const auto entry = threads_.try_emplace(zov_gettid()).first;
    ZOVTraceThread& thread = entry->second;
    if (event & ZOVTrace::ENTRY) ++thread.depth;
    const ZOVTraceThread standing = thread;
    if ((event & ZOVTrace::EXIT) && thread.depth > 0) --thread.depth;
    // Nobody reports the end of a thread, so one that is outside every operation is forgotten.
    if (thread.depth == 0 && entry->first != creatingThread_) threads_.erase(entry);
    return standing;
}

bool ZOVTraceImpl::write(unsigned int component, const char* source, unsigned long line, unsigned int event,
                         std::string_view text) {
    const std::string_view path = zov::textOf(source);
    return bufferedWrite({component, path.substr(path.rfind('/') + 1), line, event, text, stepThread(event)});
}

bool ZOVTraceImpl::writeNotice(std::string_view text) {
    return bufferedWrite({options | kOwnRecord, kSource, __LINE__, ZOVTrace::MESSAGE, text, {0, 0}});
}

bool ZOVTraceImpl::writeHeader() {
    writeNotice(versionText());
    writeOpsysData();
    return writeSettings();
}

bool ZOVTraceImpl::writeOpsysData() {
    char text[kOpsysDataSize];
    GetOpsysData(text);
    return writeNotice(text);
}

bool ZOVTraceImpl::writeSettings() {
    const std::time_t seconds = std::time(nullptr);
    ZOVString now;
    zov_ctime(&seconds, now);
    char text[256];
    std::snprintf(text, sizeof text,
                  "Options = %x\nComponentFilter = %x\nEventFilter = %x\nusingAgent = %s\nusingAtomicSwapMutex = %d\n"
                  "Local time = %s",
                  options, trace_.components_.load(), trace_.events_.load(), agent ? "yes" : "no",
                  ZOV_usingAtomicSwapMutex ? 1 : 0, now.c_str());
    return writeNotice(text);
}

void ZOVTraceImpl::closeFile() {
    flushBuffer();
    file_.reset();
    buffered_ = 0;
}

bool ZOVTraceImpl::bufferedWrite(const Record& record) {
    const size_t size = record.size();
    if (size > ZOVASNCBuffer::kMaxLength) return false;
    // A flush that succeeds leaves the buffer empty.
    if (size > s_maxBufSize - buffered_ && !flushBuffer()) return false;

    if (size > s_maxBufSize) {
        const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
        if (!block) return false;
        tellAgent(record.encode(block.get()));
        return flushBuffer() && flush({block.get(), size});
    }

    const zov::Bytes bytes = record.encode(buffer_.data() + buffered_);
    buffered_ += size;
    const bool mayWait = file_ && !agent && !(options & ZOVTrace::NOBUFFERING) && buffered_ <= maxFileSize;
    if (mayWait) return true;
    tellAgent(bytes);
    return flushBuffer();
}

// The agent gets a copy, and no file lock is held: it may itself trace, which flushes and refills the buffer.
void ZOVTraceImpl::tellAgent(zov::Bytes record) {
    if (!agent || inAgent_) return;
    const RaisedFlag inAgent(inAgent_);
    try {
        *agent << ZOVBuffer(record);
    } catch (...) {
        // The file is still owed the record.
    }
}

bool ZOVTraceImpl::flush(zov::Bytes records) {
    if (!file_) buffered_ = 0;
    if (!file_ || records.empty()) return true;
    if (!lockForWriting(file_)) return false;
    if (zov::writePassesFileSizeLimit(file_.get(), records.size())) {
        stopAtSizeLimit();
        return false;
    }

    const bool written = file_.writeAll(records);
    buffered_ = 0;
    // The records that start a file never rotate it: were the cut to fail, that would not end.
    const long size = startingFile_ ? 0 : zov_filesize(file_.get());
    const bool full = size > 0 && static_cast<unsigned long>(size) > maxFileSize;
    if (full) rotate();

    if (zov_unlockfile(file_.get(), 0, kLockLength) != 0) {
        file_.reset();
        return false;
    }
    if (!full || maxFileSize <= s_maxBufSize) return written;
    const RaisedFlag startingFile(startingFile_);
    writeOpsysData();
    writeSettings();
    return flushBuffer() && written;
}

// Writing beyond the process's limit on file sizes would raise SIGXFSZ, and so kill the process that is being traced.
// The file is given up instead, with one line on standard error, and the traced call goes on. Standard error may be a
// file that the limit binds as well; there a line that does not fit is left out whole, since the write of its rest
// would raise SIGXFSZ all the same.
void ZOVTraceImpl::stopAtSizeLimit() {
    const std::string notice = "ZOVTrace: the trace file " + std::string(fileName.view()) +
                               " has reached the file size limit, and is written no more\n";
    if (!zov::writePassesFileSizeLimit(STDERR_FILENO, notice.size())) std::fputs(notice.c_str(), stderr);
    file_.reset();
    buffered_ = 0;
}

// Nothing called from here may itself trace: its record would find the file half rotated.
void ZOVTraceImpl::rotate() {
    if (fileCount <= 1 || fileName.empty() || fileName.size() > kLongestRotatedName) return cut();

    const auto numbered = [this](unsigned long n) { return fileName + "." + std::to_string(n); };
    const bool savesStartUp = keepStartUp && zov_access(numbered(fileCount), F_OK) != 0;
    const unsigned long oldest = savesStartUp ? fileCount : fileCount - 1;
    zov_unlink(numbered(oldest));
    for (unsigned long n = oldest; n > 1; --n) zov_rename(numbered(n - 1), numbered(n));

    if (options & ZOVTrace::NOCOPY) {
        zov_rename(fileName, numbered(1));
        file_ = createEmpty(fileName);
        lockForWriting(file_);
    } else {
        copyTo(numbered(1));
        cut();
    }
}

void ZOVTraceImpl::copyTo(const ZOVString& path) const {
    const zov::FileDescriptor copy = createEmpty(path);
    if (!copy || lseek(file_.get(), 0, SEEK_SET) != 0) return;
    std::array<unsigned char, 4096> block;
    for (long count = file_.readSome(block); count > 0; count = file_.readSome(block)) {
        if (!copy.writeAll({block.data(), static_cast<size_t>(count)})) return;
    }
}

// The file is open for appending, so the next write goes to its start.
void ZOVTraceImpl::cut() const { zov_chsize(file_.get(), 0); }
