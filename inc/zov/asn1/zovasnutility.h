// Helpers between ASN.1 objects and bytes, which throw where the objects return a status.
#pragma once

#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovbuffer.h>

/// Static operations only. An engine status is thrown as a ZOVASNException with an empty message.
class ZOV_API ZOVASNUtility {
public:
    /// Empty for an object that DER leaves out; sensitive if the object or any part of it is secure.
    static ZOVBuffer getDEREncoding(const ZOVASNObject& object);
    /// Decodes the first element and ignores what follows. An OPTIONAL or DEFAULT object that the element is not
    /// meant for ends up absent, without an error.
    static void setDEREncoding(const ZOVASNCBuffer& der, ZOVASNObject& object);
    /// Copies by encoding and decoding, so the target may be of any type that accepts the element. Gives the target.
    static ZOVASNObject& asncpy(ZOVASNObject& target, const ZOVASNObject& source);
    /// Create or overwrite a file, in place. A failure to open, write or close it throws ZOVException with
    /// ZOV_ERR_INVALID_RETURN_VALUE; an object that cannot be encoded leaves the file untouched.
    static void writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNCBuffer& data);
    static void writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNObject& object);
};
