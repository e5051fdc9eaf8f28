// Start-up, shut-down and the settings of the whole process.
#include "runtime/librarylist.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovsystem.h>
#include <zov/runtime/zovvebglobal.h>

#include <cstdlib>
#include <utility>

const char zovveb_SCCSInfo[] =
    "@(#)CompanyName: The ZOV project\n"
    "@(#)LegalTrademarks: None\n"
    "@(#)FileDescription: Certificates, keys, key stores and path validation\n"
    "@(#)FileVersion: " ZOV_VERSION
    "\n"
    "@(#)InternalName: zov8veb\n"
    "@(#)LegalCopyright: Copyright the ZOV authors.\n"
    "    All rights reserved.\n"
    "@(#)OriginalFilename: libzov8veb_64.so\n"
    "@(#)ProductName: ZOV\n"
    "@(#)ProductVersion: " ZOV_VERSION "\n";

bool ZOV_usingAtomicSwapMutex = false;

namespace {

constexpr char kSource[] = "zovvebglobal";

// None of these has a destructor, so no order of static destruction can pull them away.
constinit std::atomic<int> instances{0};
constinit std::atomic<bool> t61AsLatin1{false};
// Not on the heap: a thread that outlives shut-down may be in the middle of the lock-free test, and then reads "off".
alignas(ZOVTrace) unsigned char traceStorage[sizeof(ZOVTrace)];
ZOVTrace* ownTrace = nullptr;

/// Ends the trace of start-up.
struct ZOVStaticInitCleanup {
    ZOVStaticInitCleanup() {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "ZOV static initialization has completed.");
        ownTrace->turnOff();
    }
};

// The first priority open to programs puts start-up before, and shut-down after, every other static object of the
// library. Those may trace, and may hold objects whose code lies in a sibling library.
[[gnu::init_priority(101)]] const ZOVVEBGlobal global;
const ZOVStaticInitCleanup cleanup;

}  // namespace

ZOVVEBGlobal::ZOVVEBGlobal() {
    if (instances.fetch_add(1) == 0) init();
}

ZOVVEBGlobal::~ZOVVEBGlobal() {
    if (instances.fetch_sub(1) == 1) fini();
}

void ZOVVEBGlobal::init() {
    if (!ownTrace) ownTrace = new (traceStorage) ZOVTrace;
    ZOVTrace::s_defaultTracePtr = ownTrace;
    zov::openLibraryList();
    setT61asLatin1(false);

    char* const path = zovveb_loaded_from();
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, (path ? path : "Could not determine where VEB was loaded from"));
    std::free(path);
}

void ZOVVEBGlobal::fini() {
    zov::closeLibraryList();
    ZOVTrace::s_defaultTracePtr = nullptr;
    if (ownTrace) std::destroy_at(std::exchange(ownTrace, nullptr));
}

void ZOVVEBGlobal::setT61asLatin1(bool asLatin1) { t61AsLatin1 = asLatin1; }
bool ZOVVEBGlobal::treatT61asLatin1() { return t61AsLatin1; }

ZOVVEBLibraryStickon::ZOVVEBLibraryStickon(const char* name) {
    const ZOVString shortName = name;
    if (shortName != "mosk" && shortName != "veb") {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Invalid name");
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "invalid name");
    }
    const ZOVString fileName = "libzov8" + shortName + "_64.so";
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Trying : " << fileName);
    if (zov_load_library(fileName.c_str(), &library_) != 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Failed to open shared library: fatal");
    }
}

ZOVVEBLibraryStickon::~ZOVVEBLibraryStickon() {
    if (library_) zov_free_library(library_);
}
