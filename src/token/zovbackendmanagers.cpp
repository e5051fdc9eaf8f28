// Connecting to the token and provider back ends.
#include <zov/token/zovbackendmanagers.h>

#include "runtime/backend.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/token/zovbackendexceptions.h>
#include <zov/token/zovcspmanager.h>
#include <zov/token/zovslotmanager.h>

namespace {

// These two have no name in getErrorString.
constexpr int kCapiConnectFailed = 578001;
constexpr int kCngConnectFailed = 579001;

template <class Manager, class Exception>
Manager* connect(const char* source, const char* library, int error, const void* info) {
    return zov::connectBackEnd<Manager, Exception>(library, info, {source, error, library, "connect failed"});
}

}  // namespace

ZOVPKCS11Manager* ZOVPKCS11Manager::connectPKCS11(const ZOVString& moduleName) {
    static constexpr char kSource[] = "src/zovpkcs11manager";
    ZOV_TRACE_SCOPE(ZOVTrace::PKCS11, "connectPKCS11");
    ZOVPKCS11ConnectInfo info;
    info.setDLLName(moduleName);
    return connect<ZOVPKCS11Manager, ZOVPKCS11Exception>(kSource, "zov8cryptoki", ZOVPKCS11_ERR_INVALID_IMPL_LIBRARY,
                                                         &info);
}

ZOVCAPIManager* ZOVCAPIManager::connectCAPI() {
    static constexpr char kSource[] = "src/zovcapimanager";
    ZOV_TRACE_SCOPE(ZOVTrace::CAPI, "connectCAPI");
    ZOVCAPIConnectInfo info;
    return connect<ZOVCAPIManager, ZOVCAPIException>(kSource, "zov8wincapi", kCapiConnectFailed, &info);
}

ZOVMSCNGManager* ZOVMSCNGManager::connectMSCNG() {
    static constexpr char kSource[] = "src/zovmscngmanager";
    ZOV_TRACE_SCOPE(ZOVTrace::MSCNG, "connectMSCNG");
    ZOVMSCNGConnectInfo info;
    return connect<ZOVMSCNGManager, ZOVMSCNGException>(kSource, "zov8wincng", kCngConnectFailed, &info);
}

ZOVPKCS11Manager::~ZOVPKCS11Manager() = default;
ZOVCAPIManager::~ZOVCAPIManager() = default;
ZOVMSCNGManager::~ZOVMSCNGManager() = default;
ZOVSlotManager::~ZOVSlotManager() = default;
ZOVSlotManager::Iterator::~Iterator() = default;
ZOVCspManager::~ZOVCspManager() = default;
ZOVCspManager::Iterator::~Iterator() = default;
