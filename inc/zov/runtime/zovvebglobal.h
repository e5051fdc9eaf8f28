// Start-up, shut-down and the settings of the whole process.
#pragma once

#include <zov/runtime/zovapi.h>

/// The version banner: lines of the form "@(#)<key>: <value>".
extern "C" ZOV_API const char zovveb_SCCSInfo[];
/// For applications to set; the library only reports it in the trace's settings record.
extern ZOV_API bool ZOV_usingAtomicSwapMutex;

/// The first instance starts the library up and the last shuts it down. The library holds one itself, from before its
/// other static objects are made until after they are destroyed, so an application needs none.
class ZOV_API ZOVVEBGlobal {
public:
    ZOVVEBGlobal();
    ~ZOVVEBGlobal();
    ZOVVEBGlobal(const ZOVVEBGlobal&) = delete;
    ZOVVEBGlobal& operator=(const ZOVVEBGlobal&) = delete;

    /// Makes the default trace and an empty list of sibling libraries.
    static void init();
    /// Closes the sibling libraries, newest first, and then the default trace.
    static void fini();

    /// Whether TeletexString text is read and written as Latin-1 instead of T.61. It is off at start-up.
    static void setT61asLatin1(bool asLatin1);
    static bool treatT61asLatin1();
};

/// Keeps a library loaded for as long as it lives.
class ZOV_API ZOVVEBLibraryStickon {
public:
    /// `name` is "mosk" or "veb"; any other throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    /// If the library cannot be opened, that is traced and nothing is held.
    explicit ZOVVEBLibraryStickon(const char* name);
    ~ZOVVEBLibraryStickon();
    ZOVVEBLibraryStickon(const ZOVVEBLibraryStickon&) = delete;
    ZOVVEBLibraryStickon& operator=(const ZOVVEBLibraryStickon&) = delete;

private:
    void* library_ = nullptr;
};
