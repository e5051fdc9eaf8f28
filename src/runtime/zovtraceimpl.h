// The side of a trace that turns records into bytes, for its rotating files and its agent.
#pragma once

#include "runtime/filedescriptor.h"

#include <zov/runtime/zovmutex.h>
#include <zov/runtime/zovtrace.h>

#include <array>
#include <map>

/// Where a thread stands in the trace.
struct ZOVTraceThread {
    /// Numbers start at 1 and are shared by all traces.
    static int nextID();

    int number = nextID();
    int depth = 0;
};

/// The owning trace holds `mutex` around every use. Operations that return a bool tell whether all was written.
class ZOVTraceImpl {
public:
    static constexpr size_t s_maxBufSize = 2048;
    static constexpr size_t kOpsysDataSize = 256;

    ZOVTraceImpl(const ZOVTrace& trace, unsigned int options, unsigned long maxFileSize, unsigned long fileCount);

    /// Describes the operating system in at most kOpsysDataSize bytes, NUL included, and returns the length.
    static int GetOpsysData(char* text);

    /// Writes a record of the calling thread.
    bool write(unsigned int component, const char* source, unsigned long line, unsigned int event,
               std::string_view text);
    /// Writes a record about the trace itself.
    bool writeNotice(std::string_view text);
    /// Writes the records that tell the version, the operating system and the settings.
    bool writeHeader();
    bool writeSettings();

    bool hasOutput() const { return file_ || agent; }
    void adoptFile(zov::FileDescriptor file) { file_ = std::move(file); }
    /// Writes the buffered records first.
    void closeFile();

    ZOVMutex mutex;
    unsigned int options;
    unsigned long maxFileSize;
    unsigned long fileCount;
    ZOVString fileName;
    /// The first content to be rotated out is kept for good, in one file beyond the count.
    bool keepStartUp = false;
    ZOVAgent* agent = nullptr;

private:
    struct Record;

    ZOVTraceThread stepThread(unsigned int event);
    bool writeOpsysData();
    bool bufferedWrite(const Record& record);
    void tellAgent(zov::Bytes record);
    bool flushBuffer() { return flush({buffer_.data(), buffered_}); }
    bool flush(zov::Bytes records);
    void stopAtSizeLimit();
    void rotate();
    void copyTo(const ZOVString& path) const;
    void cut() const;

    const ZOVTrace& trace_;
    zov::FileDescriptor file_;
    std::map<unsigned long, ZOVTraceThread> threads_;
    unsigned long creatingThread_;
    bool inAgent_ = false;
    bool startingFile_ = false;
    size_t buffered_ = 0;
    std::array<unsigned char, s_maxBufSize> buffer_;
};
