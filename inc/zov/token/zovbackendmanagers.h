// Connecting to the back ends for PKCS#11 tokens, CryptoAPI and CNG.
//
// A back end's entry function is given the address of its connect information, valid for that call only, and returns a
// new manager or null. Any thread may connect. The first failure to load a back end throws as the library manager
// does. Every manager, copy and factory returned here is new and never null, and the caller deletes it.
#pragma once

#include <zov/crypto/zovkryattachinfo.h>

class ZOVCspManager;
class ZOVKRYAlgorithmFactory;
class ZOVSlotManager;

class ZOV_API ZOVPKCS11ConnectInfo final {
public:
    ZOV_ROOT_IDENTITY("ZOVPKCS11ConnectInfo")

    ZOVPKCS11ConnectInfo* duplicate() const { return new ZOVPKCS11ConnectInfo(*this); }
    /// The PKCS#11 module, as the caller named it.
    const ZOVConstString& getDLLName() const { return dllName_; }
    void setDLLName(const ZOVConstString& name) { dllName_ = name; }

private:
    ZOVConstString dllName_;
};

class ZOV_API ZOVCAPIConnectInfo final {
public:
    ZOV_ROOT_IDENTITY("ZOVCAPIConnectInfo")

    ZOVCAPIConnectInfo* duplicate() const { return new ZOVCAPIConnectInfo(*this); }
    const ZOVConstString& getDLLName() const { return dllName_; }
    void setDLLName(const ZOVConstString& name) { dllName_ = name; }

private:
    ZOVConstString dllName_;
};

class ZOV_API ZOVMSCNGConnectInfo final {
public:
    ZOV_ROOT_IDENTITY("ZOVMSCNGConnectInfo")

    ZOVMSCNGConnectInfo* duplicate() const { return new ZOVMSCNGConnectInfo(*this); }
};

/// A PKCS#11 module, through the back end zov8cryptoki.
class ZOV_API ZOVPKCS11Manager {
public:
    /// Without a back end, or a manager from it, throws ZOVPKCS11Exception with ZOVPKCS11_ERR_INVALID_IMPL_LIBRARY.
    static ZOVPKCS11Manager* connectPKCS11(const ZOVString& moduleName);

    virtual ~ZOVPKCS11Manager();
    /// The token in a slot; the result outlives this manager. Pass 0 for the reserved arguments.
    virtual ZOVSlotManager* getSlotManager(unsigned long slotId, int reserved1, bool mechDirect, int reserved2) = 0;
    ZOV_ROOT_IDENTITY("ZOVPKCS11Manager")
};

/// CryptoAPI, through the back end zov8wincapi, which exists only on Windows.
class ZOV_API ZOVCAPIManager {
public:
    /// Without a back end, or a manager from it, throws ZOVCAPIException with code 578001.
    static ZOVCAPIManager* connectCAPI();

    virtual ~ZOVCAPIManager();
    /// The containers of one provider. Pass 1 and 0 for the reserved arguments.
    virtual ZOVCspManager* getCspManager(const ZOVString& cspName, int reserved1, int reserved2) = 0;
    ZOV_ROOT_IDENTITY("ZOVCAPIManager")
};

/// CNG, through the back end zov8wincng, which exists only on Windows.
class ZOV_API ZOVMSCNGManager {
public:
    /// Without a back end, or a manager from it, throws ZOVMSCNGException with code 579001.
    static ZOVMSCNGManager* connectMSCNG();

    virtual ~ZOVMSCNGManager();
    /// The result outlives this manager.
    virtual ZOVKRYAlgorithmFactory* getAlgorithmFactory(const ZOVKRYAttachInfo::MSCNG& info) = 0;
    ZOV_ROOT_IDENTITY("ZOVMSCNGManager")
};
