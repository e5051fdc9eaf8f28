// The diagnostic trace: binary records, written to rotating files, to an agent, or to both.
#pragma once

#include <zov/runtime/zovagent.h>

#include <atomic>
#include <iosfwd>
#include <memory>

class ZOVTraceImpl;

/// The first-failure call-back. A caller's own derives from it and is not inert.
class ZOV_API ZOVInertKELPCallBackAgent : public ZOVAgent {
public:
    explicit ZOVInertKELPCallBackAgent(bool inert = false) : inert_(inert) {}

    using ZOVAgent::operator();
    int operator()() const override { return 0; }
    bool isInert() const { return inert_; }

private:
    bool inert_;
};

/// Any thread may use a trace. The operations that return an int give 1 for success and 0 otherwise.
class ZOV_API ZOVTrace {
public:
    /// Components: who wrote a record.
    static constexpr unsigned int COMMON = 0x1, ASN = 0x2, KRY = 0x4, DB = 0x8, VAL = 0x10, VEB = 0x20, SSL = 0x40,
                                  RDU = 0x80, DIR = 0x100, PKCS11 = 0x200, CAPI = 0x800, NEB = 0x1000, MSCNG = 0x2000;
    /// Events: what kind of record it is.
    static constexpr unsigned int ENTRY = 0x80000000, EXIT = 0x40000000, MESSAGE = 0x1, EXCEPTION = 0x2,
                                  KRYALGORITHM = 0x4, VALCHAIN = 0x8;
    /// Every component, or every event.
    static constexpr unsigned int ALL = 0xFFFFFFFF;
    /// Options: write each record at once; rotate by renaming instead of copying.
    static constexpr unsigned int NOBUFFERING = 0x1, NOCOPY = 0x2;

    static constexpr unsigned long defaultFileSize = 26214400;
    static constexpr unsigned long defaultFileCount = 5;
    /// The trace that the library writes to. Null before start-up and after shut-down.
    static ZOVTrace* s_defaultTracePtr;

    /// Off, unless the variable ZOVALL_TRACE_FILE_NOT_SUPPORTED names a file.
    ZOVTrace();
    /// Turned on with these arguments.
    ZOVTrace(const unsigned int& options, const unsigned int& components, const unsigned int& events,
             const char* fileName, const unsigned long& fileSize, const unsigned long& fileCount);
    ~ZOVTrace();

    /// Whether a record of this component and event would be written. It takes no lock.
    bool accepts(unsigned int component, unsigned int event) const noexcept {
        return on_.load(std::memory_order_relaxed) && (components_.load(std::memory_order_relaxed) & component) &&
               (events_.load(std::memory_order_relaxed) & event);
    }
    /// The default trace if it accepts such a record, otherwise null.
    static ZOVTrace* accepting(unsigned int component, unsigned int event) noexcept {
        ZOVTrace* const trace = s_defaultTracePtr;
        if (trace && trace->accepts(component, event)) [[unlikely]]
            return trace;
        return nullptr;
    }

    /// Writes a record whatever the filters say, if the trace is on.
    int write(const unsigned int& component, const char* file, unsigned long line, unsigned int event, const char* text,
              unsigned long length);
    /// Write a record if the trace accepts it.
    int write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
              const char* text);
    int write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
              const std::ostringstream& text);
    int write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
              zovstrstream::ostrstream& text);

    /// The size is raised to 4096 (0 means the default), and the count is brought into 2 to 1000.
    int turnOn(const unsigned int& options, const unsigned int& components, const unsigned int& events,
               const char* fileName, const unsigned long& fileSize, const unsigned long& fileCount);
    /// Takes the file name from an environment variable, and does nothing if that is unset or empty.
    int turnOnEnv(const char* variable, const unsigned int& options, const unsigned int& components,
                  const unsigned int& events);
    /// The ZOVTRACE_ and ZOV_TRACE_ variables override the arguments.
    int turnOnEnvWithFile(const char* fileName, const unsigned int& options, const unsigned int& components,
                          const unsigned int& events);
    int turnOff();
    int setFilter(const unsigned int& components, const unsigned int& events);

    unsigned int getOptions() const;
    unsigned long getFileSize() const;
    unsigned long getFileCount() const;
    ZOVString getFileName() const;
    /// Store the value without limits, and return it.
    unsigned int setOptions(const unsigned int& options);
    unsigned long setFileSize(const unsigned long& size);
    unsigned long setFileCount(const unsigned long& count);
    /// Describes the operating system in `text`, which holds 256 bytes, and returns the length.
    int getOSDetails(char* text) const;

    /// The agent stays the caller's and gets every record at once; setting one turns the trace on. Null removes it.
    void setAgent(ZOVAgent* agent);
    /// The agent stays the caller's; null restores the inert one. Set it before other threads use the trace.
    void setKELPAgent(ZOVInertKELPCallBackAgent* agent);
    bool isKELP() const;
    int doKELP() const;

private:
    friend class ZOVTraceImpl;

    std::atomic<bool> on_{false};
    std::atomic<unsigned int> components_{ALL};
    std::atomic<unsigned int> events_{ALL};
    std::unique_ptr<ZOVTraceImpl> impl_;
    ZOVInertKELPCallBackAgent inertAgent_{true};
    ZOVInertKELPCallBackAgent* kelpAgent_ = &inertAgent_;
};

/// Writes an entry record to the default trace now and an exit record at the end of its scope.
class ZOV_API ZOVTraceSentry {
public:
    /// `name` is kept, not copied.
    ZOVTraceSentry(const char* file, unsigned long line, const unsigned int& component, const char* name)
        : component_(component), name_(name) {
        if (ZOVTrace::accepting(component_, ZOVTrace::ENTRY)) record(file, line, component_, ZOVTrace::ENTRY, name_);
    }
    ~ZOVTraceSentry() {
        if (ZOVTrace::accepting(component_, ZOVTrace::EXIT)) record(nullptr, 0, component_, ZOVTrace::EXIT, name_);
    }
    ZOVTraceSentry(const ZOVTraceSentry&) = delete;
    ZOVTraceSentry& operator=(const ZOVTraceSentry&) = delete;

private:
    [[gnu::cold]] static void record(const char* file, unsigned long line, unsigned int component, unsigned int event,
                                     const char* name) noexcept;

    unsigned int component_;
    const char* name_;
};
