// The base of the library's exceptions.
#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsharedptr.h>
#include <zov/runtime/zovutility.h>

#include <sstream>

// Records an error with its place, time and message, and renders it in two forms. dump() writes a
// labelled report of several lines to a stream, and trace() sends a one-line record to a ZOVTrace.
// The time is taken at construction, so both may run much later.
ZOVException::ZOVException(const ZOVString& file, int line, int error, const ZOVString& message)
    : file_(file), line_(line), error_(error), message_(message), time_(std::time(nullptr)) {}

ZOVException::ZOVException(const ZOVString& file, int line, int error, const ZOVString& message, int number)
    : ZOVException(file, line, error) {
    setMessage(message, number);
}

ZOVException::~ZOVException() = default;

void ZOVException::setMessage(const ZOVString& message) { message_ = message; }

void ZOVException::setMessage(const ZOVString& message, int number) {
    // "zov_src_lock" with 5 becomes "zov_src_lock: error 5".
    message_ = message + ": error " + ZOVUtility::numToString(number);
}

std::ostream& ZOVException::dump(std::ostream& out) const {
    ZOVString when;
    zov_ctime(&time_, when);
    out << "EXCEPTION  " << getInstanceName() << '\n';
    out << "WHAT       " << ZOVUtility::getErrorString(error_) << '\n';
    // Keeps the line number decimal on a stream that was left in hexadecimal.
    out << "WHERE      " << file_ << " [" << std::dec << line_ << "]\n";
    // Adds no newline of its own; the text from zov_ctime has to end with one.
    out << "WHEN       " << when;
    if (!message_.empty()) out << "WHY        " << message_ << '\n';
    return out.flush();
}

// The parameter hides the method of the same name, hence this->.
void ZOVException::trace(unsigned int component, ZOVTrace& trace) const { this->trace(nullptr, 0, component, trace); }

void ZOVException::trace(const char* file, unsigned long line, unsigned int component, ZOVTrace& trace) const {
    // Tested first, so that an unwanted record costs no formatting.
    if (!trace.accepts(component, ZOVTrace::EXCEPTION)) return;
    try {
        std::ostringstream text;
        // The text names where the error arose; the arguments file and line say where it was
        // traced.
        text << getInstanceName() << '(' << ZOVUtility::getErrorString(error_) << "), in " << file_ << '[' << line_
             << ']';
        if (!message_.empty()) text << ":  " << message_;
        trace.write(file, line, component, ZOVTrace::EXCEPTION, text);
    } catch (...) {
        // The caller is already dealing with one failure; a lost record must not become a second.
    }
}

void zov::throwInvalidPointer(const char* source, int line, const char* message) {
    throw ZOVException(source, line, ZOV_ERR_INVALID_DATA, message);
}
