// What the token and provider back ends throw. Their codes are the ZOVPKCS11_ERR_ and ZOVCAPI_ERR_ blocks of
// zoverrors.h.
#pragma once

#include <zov/runtime/zovexception.h>

class ZOV_API ZOVPKCS11Exception : public ZOVException {
public:
    ZOVPKCS11Exception(const ZOVString& file, int line, int error, const ZOVString& message = {});
    /// For the codes of failed calls, 577901 to 577912, the message names a function and becomes
    /// "C_Login() returned error 0xa0 (CKR_PIN_INCORRECT)". Other codes leave it as it is.
    ZOVPKCS11Exception(const ZOVString& file, int line, int error, const ZOVString& message, int returnValue);
    ZOV_CLASS_IDENTITY("ZOVPKCS11Exception", ZOVException)

    /// "(CKR_OK)", or without a name "(CKR_unknown 0x4 )" or "(CKR_VENDOR_DEFINED 0x80000001 )".
    static ZOVString pkcs11ReturnValueToString(int returnValue);
};

class ZOV_API ZOVCAPIException : public ZOVException {
public:
    ZOVCAPIException(const ZOVString& file, int line, int error, const ZOVString& message = {});
    /// The message becomes "<message> returned value rc=0x<hexadecimal>".
    ZOVCAPIException(const ZOVString& file, int line, int error, const ZOVString& message, int returnValue);
    ZOV_CLASS_IDENTITY("ZOVCAPIException", ZOVException)
};

class ZOV_API ZOVMSCNGException : public ZOVException {
public:
    ZOVMSCNGException(const ZOVString& file, int line, int error, const ZOVString& message = {});
    /// The message becomes "<message> returned value rc= <hexadecimal>".
    ZOVMSCNGException(const ZOVString& file, int line, int error, const ZOVString& message, int returnValue);
    ZOV_CLASS_IDENTITY("ZOVMSCNGException", ZOVException)
};
