// The exceptions of the crypto layer. Their codes are the ZOVKRY_ERR_ block of zoverrors.h.
#pragma once

#include <zov/runtime/zovexception.h>

/// Thrown by the crypto layer and by providers.
class ZOV_API ZOVKRYException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVKRYException", ZOVException)
};

/// For providers that report an error number and a text of their own engine.
class ZOV_API ZOVNEBException : public ZOVKRYException {
public:
    ZOVNEBException(const ZOVString& file, int line, int error, const ZOVString& message);
    /// The message becomes "<message>: error <number><detail>".
    ZOVNEBException(const ZOVString& file, int line, int error, const ZOVString& message, int number,
                    const ZOVString& detail);
    ZOV_CLASS_IDENTITY("ZOVNEBException", ZOVKRYException)
};
