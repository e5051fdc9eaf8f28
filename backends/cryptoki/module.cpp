// Loading, initialising and finalising PKCS#11 modules.
#include "module.h"

#include <dlfcn.h>

namespace zov::cryptoki {
namespace {

struct Registered {
    Module module;
    unsigned long users = 0;
    bool initialisedHere = false;
};

// Users are counted under this lock, and not by a weak pointer, so that a finalisation cannot overtake the next
// initialisation.
struct Registry {
    std::mutex mutex;
    std::map<const CK_FUNCTION_LIST*, Registered> modules;
};

// Never destroyed: a static object of the application may hold a token.
Registry& registry() {
    static Registry& instance = *new Registry;
    return instance;
}

CK_FUNCTION_LIST* loadFunctions(const ZOVString& path) {
    // One at a time, so that a thread which finds the module loaded visibly comes after its initialisers.
    static std::mutex loading;
    const std::lock_guard lock(loading);

    // To dlopen the empty name is the program itself.
    if (path.empty() || path.find('\0') != ZOVString::npos) {
        fail(ZOVPKCS11_ERR_PKCS11_LIBRARY_NOT_LOADED, "No PKCS#11 module is named");
    }
    // Local, because all modules export the same names. Never unmapped, because many leave exit handlers behind.
    const std::unique_ptr<void, int (*)(void*)> library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE),
                                                        dlclose);
    if (!library) fail(ZOVPKCS11_ERR_PKCS11_LIBRARY_NOT_LOADED, dlerror());
    const auto getFunctionList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library.get(), "C_GetFunctionList"));
    CK_FUNCTION_LIST* functions = nullptr;
    if (getFunctionList) check(getFunctionList(&functions), ZOVPKCS11_ERR_GENERALFUNCTION_FAILED, "C_GetFunctionList");
    if (!functions) fail(ZOVPKCS11_ERR_PKCS11_LIBRARY_NOT_LOADED, path + " is no PKCS#11 module");
    return functions;
}

// False if the module was initialised already.
bool initialise(const CK_FUNCTION_LIST& functions) {
    CK_C_INITIALIZE_ARGS arguments{};
    arguments.flags = CKF_OS_LOCKING_OK;
    CK_RV result = functions.C_Initialize(&arguments);
    if (result == CKR_CANT_LOCK) result = functions.C_Initialize(nullptr);
    if (result == CKR_CRYPTOKI_ALREADY_INITIALIZED) return false;
    check(result, ZOVPKCS11_ERR_GENERALFUNCTION_FAILED, "C_Initialize");
    return true;
}

Registered& acquire(CK_FUNCTION_LIST* functions) {
    const std::lock_guard lock(registry().mutex);
    Registered& entry = registry().modules[functions];
    if (entry.users == 0) {
        entry.initialisedHere = initialise(*functions);
        entry.module.functions = functions;
    }
    ++entry.users;
    return entry;
}

void release(Registered& entry) noexcept {
    const std::lock_guard lock(registry().mutex);
    if (--entry.users == 0 && entry.initialisedHere) entry.module.functions->C_Finalize(nullptr);
}

}  // namespace

std::shared_ptr<Module> Module::open(const ZOVString& path) {
    Registered& entry = acquire(loadFunctions(path));
    return {&entry.module, [&entry](Module*) { release(entry); }};
}

}  // namespace zov::cryptoki
