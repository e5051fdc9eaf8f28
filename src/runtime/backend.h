// Asking a sibling library for the object that its entry function makes.
#pragma once

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace zov {

/// How a component reports a back end that does not serve.
struct BackEndFailure {
    const char* source;
    int error;
    const char* noEntry = "";   ///< The message if the library registered no entry function.
    const char* noObject = "";  ///< The message if that function gave null.
};

/// Never null, and the caller's to delete. What the loader or the entry function throws passes through.
///
/// The entry function casts `info` back from an untyped pointer, so `Info` must be the very class that it expects.
template <class Object, class Exception, class Info>
Object* connectBackEnd(const char* library, const Info* info, const BackEndFailure& failure,
                       int line = __builtin_LINE()) {
    const ZOVLibraryManager::EntryFunction entry = ZOVLibraryManager::loadLibrary(library);
    if (!entry) raise<Exception>(failure.source, line, failure.error, failure.noEntry);
    // Entry functions take no const pointer, but only read.
    void* const object = entry(const_cast<Info*>(info));
    if (!object) raise<Exception>(failure.source, line, failure.error, failure.noObject);
    return static_cast<Object*>(object);
}

}  // namespace zov
