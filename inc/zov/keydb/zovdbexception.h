// The exception of the key database, which the file stores use too. Its codes are the ZOVDB_ERR_ block of zoverrors.h.
#pragma once

#include <zov/runtime/zovexception.h>

class ZOV_API ZOVDBException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVDBException", ZOVException)
};
