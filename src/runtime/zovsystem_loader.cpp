// The dynamic loader. It need not set errno, so errno is cleared before each call.

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsystem.h>

#include <dlfcn.h>

#include <cerrno>

namespace {

// Opens libraries, looks up symbols and closes libraries. Each function returns 0 or a nonzero
// error: errno if the loader set it, otherwise a fixed code of its own.
constexpr char kSource[] = "src/zovsystem";

}  // namespace

int zov_load_library(const char* path, void** library) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "zov_load_library");
    if (path) ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, path);
    errno = 0;
    *library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (*library) return 0;
    // Saved before the trace and dlerror run, since either may change it.
    const int error = errno;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "dlopen errno: " << error << ':' << zov::textOf(dlerror()));
    return error != 0 ? error : ZOV_ERR_LOAD_LIBRARY_FAILED;
}

int zov_get_func_address(void* library, const char* symbol, void** address) {
    errno = 0;
    *address = dlsym(library, symbol);
    // A symbol whose address is null counts as not found.
    if (*address) return 0;
    return errno != 0 ? errno : ZOV_ERR_GET_FUNC_ADDRESS_FAILED;
}

int zov_free_library(void* library) {
    errno = 0;
    // A null library fails without a call to dlclose; errno is then still 0, so the fixed code is
    // returned.
    if (library && dlclose(library) == 0) return 0;
    const int error = errno;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "dlclose errno: " << error << '\n');
    return error != 0 ? error : ZOV_ERR_FREE_LIBRARY_FAILED;
}
