// How the library and its back ends throw and trace.
//
// A source file that uses these macros names its component once, `constexpr char kSource[] = "asnbase";`, and every
// exception and record carries that name in place of a build path.
#pragma once

#include <zov/runtime/zovexception.h>
#include <zov/runtime/zovtrace.h>

#include <ostream>

namespace zov {

// Out of line and cold, so that a throw costs its caller a few instructions.
template <class Exception, class... Details>
[[noreturn, gnu::cold, gnu::noinline]] void raise(const char* source, int line, int error, const Details&... details) {
    if constexpr (sizeof...(Details) == 0) {
        throw Exception(source, line, error, ZOVString());
    } else {
        throw Exception(source, line, error, details...);
    }
}

/// Writes one record with the text that `compose(stream, context)` produces. It never throws.
[[gnu::cold]] ZOV_API void traceComposed(const char* source, int line, unsigned int component, unsigned int event,
                                         void (*compose)(std::ostream&, const void*), const void* context) noexcept;

template <class Compose>
void traceText(const char* source, int line, unsigned int component, unsigned int event, const Compose& compose) {
    if (!ZOVTrace::accepting(component, event)) return;
    const auto call = [](std::ostream& out, const void* context) { (*static_cast<const Compose*>(context))(out); };
    traceComposed(source, line, component, event, call, &compose);
}

}  // namespace zov

/// ZOV_THROW(Exception, code[, message[, number]])
#define ZOV_THROW(Exception, ...) ::zov::raise<Exception>(kSource, __LINE__, __VA_ARGS__)

/// Throws a non-zero status as a ZOVASNException with an empty message.
#define ZOV_CHECK_ASN(status)                                                                      \
    do {                                                                                           \
        if (const int zovStatus = (status); zovStatus != 0) ZOV_THROW(ZOVASNException, zovStatus); \
    } while (false)

/// Returns a non-zero status to the caller.
#define ZOV_RETURN_IF_ERROR(status)                                           \
    do {                                                                      \
        if (const int zovStatus = (status); zovStatus != 0) return zovStatus; \
    } while (false)

/// Traces entry to and exit from the enclosing scope: ZOV_TRACE_SCOPE(ZOVTrace::KRY, "signData").
#define ZOV_TRACE_SCOPE(component, name) const ZOVTraceSentry zovTraceScope(kSource, __LINE__, component, name)

/// Traces a text written as for a stream, `"read " << count`, which is evaluated only if the record is wanted.
#define ZOV_TRACE_EVENT(component, event, text) \
    ::zov::traceText(kSource, __LINE__, component, event, [&](std::ostream& zovOut) { zovOut << text; })
#define ZOV_TRACE_MESSAGE(component, text) ZOV_TRACE_EVENT(component, ZOVTrace::MESSAGE, text)

/// Traces a ZOVException that is reported rather than thrown.
#define ZOV_TRACE_EXCEPTION(component, exception)                                             \
    do {                                                                                      \
        if (ZOVTrace* const zovTrace = ZOVTrace::accepting(component, ZOVTrace::EXCEPTION)) { \
            (exception).trace(kSource, __LINE__, component, *zovTrace);                       \
        }                                                                                     \
    } while (false)
