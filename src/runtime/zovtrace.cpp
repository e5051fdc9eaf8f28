// Switching a trace, its settings, and the ways to write to it.

#include "runtime/zovtraceimpl.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovstrstream.h>
#include <zov/runtime/zovsystem.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Switches a trace on and off, keeps its filters and passes records to the ZOVTraceImpl that
// writes them. Writing, switching and changing settings run inside locked(), which holds the
// mutex, preserves errno and turns a ZOVException into a zero result. A record is tested against
// the filters before the lock is taken, and the on state is tested again under it. Environment
// variables can supply the settings for turnOnEnv and turnOnEnvWithFile. The sentry and
// traceComposed write to the default trace and swallow exceptions, so that tracing cannot fail the
// traced operation.
constexpr char kSource[] = "zovtrace";

constexpr char kTurnedOn[] = ">>>>> ZOVTrace turned on  <<<<<";
constexpr char kTurnedOff[] = ">>>>> ZOVTrace turned off <<<<<";
constexpr unsigned long kMinFileSize = 4096;
constexpr unsigned long kMinFileCount = 2;
constexpr unsigned long kMaxFileCount = 1000;
constexpr unsigned int kEntryAndExit = ZOVTrace::ENTRY | ZOVTrace::EXIT;

// Ties an environment variable to the bits that it stands for when its value is YES.
struct Switch {
    const char* variable;
    unsigned int bits;
};

constexpr Switch kComponentSwitches[] = {
    {"ZOVTRACE_COMMON", ZOVTrace::COMMON}, {"ZOVTRACE_ASN", ZOVTrace::ASN},   {"ZOVTRACE_KRY", ZOVTrace::KRY},
    {"ZOVTRACE_DB", ZOVTrace::DB},         {"ZOVTRACE_VAL", ZOVTrace::VAL},   {"ZOVTRACE_VEB", ZOVTrace::VEB},
    {"ZOVTRACE_SSL", ZOVTrace::SSL},       {"ZOVTRACE_RDU", ZOVTrace::RDU},   {"ZOVTRACE_DIR", ZOVTrace::DIR},
    {"ZOVTRACE_PKCS11", ZOVTrace::PKCS11}, {"ZOVTRACE_CAPI", ZOVTrace::CAPI}, {"ZOVTRACE_NEB", ZOVTrace::NEB},
};
constexpr Switch kEventSwitches[] = {
    {"ZOVTRACE_ENTRY", kEntryAndExit},           {"ZOVTRACE_MESSAGE", ZOVTrace::MESSAGE},
    {"ZOVTRACE_EXCEPTION", ZOVTrace::EXCEPTION}, {"ZOVTRACE_KRYALGORITHM", ZOVTrace::KRYALGORITHM},
    {"ZOVTRACE_VALCHAIN", ZOVTrace::VALCHAIN},
};
constexpr Switch kOptionSwitches[] = {
    {"ZOVTRACE_NOBUFFERING", ZOVTrace::NOBUFFERING},
    {"ZOVTRACE_NOCOPY", ZOVTrace::NOCOPY},
};

// Whoever starts a set-user-ID program must not choose a file for it to write.
const char* environment(const char* variable) {
    const char* const value = secure_getenv(variable);
    // An unset variable reads as an empty string, so callers can compare, parse or dereference the
    // result without a test for null.
    return value ? value : "";
}

/// The bits whose variables say YES or, if none does, `otherwise`.
unsigned int switchedOn(std::span<const Switch> switches, unsigned int otherwise) {
    unsigned int bits = 0;
    for (const Switch& each : switches) {
        if (zov::equalsIgnoringCase(environment(each.variable), "YES")) bits |= each.bits;
    }
    // A single YES replaces the default instead of adding to it: with only ZOVTRACE_SSL set to
    // YES, the result is SSL even if `otherwise` is ALL. Another value, such as NO, counts as
    // unset and takes no bit away.
    return bits != 0 ? bits : otherwise;
}

/// A negative number gives a very large one.
unsigned long numberFrom(const char* variable, unsigned long otherwise) {
    const char* const text = environment(variable);
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // No digits at all gives `otherwise`, while "10MB" gives 10, since parsing stops at the first
    // other character. Clamping to the range of int turns 9999999999 into 2147483647.
    return end == text ? otherwise : static_cast<unsigned long>(std::clamp<long>(number, INT_MIN, INT_MAX));
}

// Depths only add up when entries and exits are traced together.
unsigned int paired(unsigned int events) { return events & kEntryAndExit ? events | kEntryAndExit : events; }

/// Tracing comes between a failed call and the look at its errno, which it must not disturb.
struct KeptErrno {
    const int value = errno;
    ~KeptErrno() { errno = value; }
};

/// Runs `action` under the trace's mutex. A ZOVException gives 0, or the empty result.
template <class Action>
auto locked(ZOVTraceImpl& impl, const Action& action) -> decltype(action()) {
    // Declared before the lock and so destroyed after it: errno is restored once the mutex has
    // been released.
    const KeptErrno kept;
    try {
        const zov::MutexLock lock(impl.mutex);
        return action();
    } catch (const ZOVException&) {
        // The value-initialized result is 0, false or an empty string, and for a void action
        // nothing. Other exceptions, such as std::bad_alloc, pass through to the caller.
        return decltype(action())();
    }
}

}  // namespace

// While this is null, the sentry and traceComposed write nothing.
ZOVTrace* ZOVTrace::s_defaultTracePtr = nullptr;

ZOVTrace::ZOVTrace() {
    try {
        impl_ = std::make_unique<ZOVTraceImpl>(*this, 0, defaultFileSize, 1);
    } catch (const ZOVException&) {
        std::fputs("Failed to create resource for ZOVTrace, it is impossible to continue.\n", stderr);
        std::exit(1);
    }
    // Unless the environment names a file, this leaves the trace as constructed.
    turnOnEnv(nullptr, 0, ALL, ALL);
}

ZOVTrace::ZOVTrace(const unsigned int& options, const unsigned int& components, const unsigned int& events,
                   const char* fileName, const unsigned long& fileSize, const unsigned long& fileCount) {
    try {
        impl_ = std::make_unique<ZOVTraceImpl>(*this, options, fileSize, fileCount);
    } catch (const ZOVException&) {
        ZOV_THROW(ZOVException, ZOV_ERR_MUTEX_CREATE_FAILED);
    }
    turnOn(options, components, events, fileName, fileSize, fileCount);
}

// Writes the closing notice and flushes the buffered records while impl_ still exists.
ZOVTrace::~ZOVTrace() { turnOff(); }

int ZOVTrace::write(const unsigned int& component, const char* file, unsigned long line, unsigned int event,
                    const char* text, unsigned long length) {
    return locked(*impl_, [&] {
        // The callers test the filters without the lock, so another thread may have turned the
        // trace off in between.
        if (!on_) return false;
        const bool written = impl_->write(component, file, line, event, zov::textOf(text, length));
        // Writing can lose the output, as when the file reaches the process's size limit. The
        // trace then goes off, and later calls stop at the test above.
        if (!impl_->hasOutput()) on_ = false;
        return written;
    });
}

int ZOVTrace::write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
                    const char* text) {
    return accepts(component, event) && text && write(component, file, line, event, text, std::strlen(text));
}

int ZOVTrace::write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
                    const std::ostringstream& text) {
    if (!accepts(component, event)) return 0;
    // The copy is made only for a record that passes the filters.
    const std::string content = text.str();
    return !content.empty() && write(component, file, line, event, content.data(), content.size());
}

int ZOVTrace::write(const char* file, unsigned long line, const unsigned int& component, const unsigned int& event,
                    zovstrstream::ostrstream& text) {
    const size_t length = accepts(component, event) ? text.pcount() : 0;
    const bool written = length != 0 && write(component, file, line, event, text.str(), length);
    // str() froze the stream to hold its text still; thawing lets the caller go on writing to it,
    // whether or not a record was made.
    text.freeze(false);
    return written;
}

int ZOVTrace::turnOn(const unsigned int& options, const unsigned int& components, const unsigned int& events,
                     const char* fileName, const unsigned long& fileSize, const unsigned long& fileCount) {
    zov::FileDescriptor file;
    // Opened before the lock is taken. Reading is needed as well as writing, because rotation
    // copies the file's content, and appending makes writes start at 0 after the file has been
    // cut.
    if (fileName) file = zov::FileDescriptor::open(fileName, O_RDWR | O_CREAT | O_APPEND, 0644);
    const std::string_view keep = environment("ZOV_TRACE_KEEPSTARTUP");

    return locked(*impl_, [&] {
        // This notice belongs to the old file, so it must come before closeFile, which flushes and
        // lets go of that file.
        if (on_) impl_->writeNotice(kTurnedOff);
        impl_->closeFile();
        components_ = components;
        events_ = paired(events);

        // Rotation renames and creates files by this name, so a full path keeps it in the same
        // folder if the process changes its directory.
        zov_fullpath(impl_->fileName, fileName);
        impl_->adoptFile(std::move(file));
        impl_->options = options;
        impl_->keepStartUp = keep == "YES" || keep == "TRUE";
        // 0 asks for the default, and a smaller size than the minimum is raised: 100 becomes 4096.
        impl_->maxFileSize = fileSize == 0 ? defaultFileSize : std::max(fileSize, kMinFileSize);
        // Rotated files are numbered up to fileCount - 1, and a kept start-up file takes the
        // number fileCount itself. The limits of 1000 and 999 thus both end at ".999", the longest
        // suffix that rotation allows for. A count of 0 or 1 becomes 2.
        impl_->fileCount = std::clamp(fileCount, kMinFileCount, kMaxFileCount - (impl_->keepStartUp ? 1 : 0));

        impl_->writeNotice(kTurnedOn);
        // Asked after the notice, since writing it may already have cost the trace its file.
        on_ = impl_->hasOutput();
        return impl_->writeHeader();
    });
}

int ZOVTrace::turnOnEnv(const char* variable, const unsigned int& options, const unsigned int& components,
                        const unsigned int& events) {
    const char* const fileName = environment(variable ? variable : "ZOVALL_TRACE_FILE_NOT_SUPPORTED");
    // With no file named, the result is 0 and the current trace is left alone.
    return *fileName ? turnOnEnvWithFile(fileName, options, components, events) : 0;
}

int ZOVTrace::turnOnEnvWithFile(const char* fileName, const unsigned int& options, const unsigned int& components,
                                const unsigned int& events) {
    // The arguments serve as defaults, each replaced as a whole when a variable of its group says
    // YES.
    return turnOn(switchedOn(kOptionSwitches, options), switchedOn(kComponentSwitches, components),
                  switchedOn(kEventSwitches, events), fileName, numberFrom("ZOV_TRACE_FILE_SIZE", defaultFileSize),
                  numberFrom("ZOV_TRACE_FILE_NUMBER", kMinFileCount));
}

int ZOVTrace::turnOff() {
    return locked(*impl_, [&] {
        // A trace that is already off counts as success; 0 comes only from a ZOVException caught
        // in locked().
        if (!on_) return 1;
        // The notice goes first, while there is still a file to take it; closeFile then flushes it
        // with the other buffered records.
        impl_->writeNotice(kTurnedOff);
        impl_->closeFile();
        on_ = false;
        components_ = events_ = 0;
        impl_->fileName.clear();
        impl_->options = 0;
        impl_->maxFileSize = impl_->fileCount = 0;
        return 1;
    });
}

int ZOVTrace::setFilter(const unsigned int& components, const unsigned int& events) {
    return locked(*impl_, [&] {
        components_ = components;
        events_ = paired(events);
        // Records the change in the trace itself. It reads the filters back from this object, so
        // both must be set by now.
        impl_->writeSettings();
        return 1;
    });
}

unsigned int ZOVTrace::getOptions() const {
    // Here and in the getters below, 0 or an empty name can also mean that a ZOVException was
    // caught.
    return locked(*impl_, [&] { return impl_->options; });
}

unsigned long ZOVTrace::getFileSize() const {
    return locked(*impl_, [&] { return impl_->maxFileSize; });
}

unsigned long ZOVTrace::getFileCount() const {
    return locked(*impl_, [&] { return impl_->fileCount; });
}

ZOVString ZOVTrace::getFileName() const {
    return locked(*impl_, [&] { return impl_->fileName; });
}

unsigned int ZOVTrace::setOptions(const unsigned int& options) {
    return locked(*impl_, [&] { return impl_->options = options; });
}

unsigned long ZOVTrace::setFileSize(const unsigned long& size) {
    // The size is stored as given, without the default and the minimum that turnOn applies.
    return locked(*impl_, [&] { return impl_->maxFileSize = size; });
}

unsigned long ZOVTrace::setFileCount(const unsigned long& count) {
    return locked(*impl_, [&] { return impl_->fileCount = count; });
}

// The caller must provide room for kOpsysDataSize bytes; the result is the length of the text
// without its NUL.
int ZOVTrace::getOSDetails(char* text) const { return ZOVTraceImpl::GetOpsysData(text); }

void ZOVTrace::setAgent(ZOVAgent* agent) {
    locked(*impl_, [&] {
        // Set before the notice and the header, so that the agent receives them too.
        impl_->agent = agent;
        // A null agent only removes the current one; the on state is not touched here.
        if (!agent) return;
        on_ = true;
        impl_->writeNotice(kTurnedOn);
        impl_->writeHeader();
    });
}

// Null selects the built-in inert agent, so isKELP and doKELP can dereference the pointer without
// a test.
void ZOVTrace::setKELPAgent(ZOVInertKELPCallBackAgent* agent) { kelpAgent_ = agent ? agent : &inertAgent_; }
bool ZOVTrace::isKELP() const { return !kelpAgent_->isInert(); }
int ZOVTrace::doKELP() const { return (*kelpAgent_)(); }

void ZOVTraceSentry::record(const char* file, unsigned long line, unsigned int component, unsigned int event,
                            const char* name) noexcept {
    try {
        if (ZOVTrace* const trace = ZOVTrace::s_defaultTracePtr) trace->write(file, line, component, event, name);
    } catch (...) {
        // An operation does not fail for want of its trace.
    }
}

void zov::traceComposed(const char* source, int line, unsigned int component, unsigned int event,
                        void (*compose)(std::ostream&, const void*), const void* context) noexcept {
    // write() keeps errno as well, but composing the text comes earlier and may change it.
    const KeptErrno kept;
    try {
        std::ostringstream text;
        // Inside the try, because the function is noexcept: an exception from composing the text
        // would otherwise end the process.
        compose(text, context);
        ZOVTrace* const trace = ZOVTrace::s_defaultTracePtr;
        if (trace) trace->write(source, static_cast<unsigned long>(line), component, event, text);
    } catch (...) {
        // An operation does not fail for want of its trace.
    }
}
