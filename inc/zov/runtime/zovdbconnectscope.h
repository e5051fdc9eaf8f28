// The names of the connect parameters, for headers that only mention them. keydb/zovdbconnectinfo.h has the classes.
#pragma once

#include <zov/runtime/zovapi.h>

/// Only a scope.
class ZOV_API ZOVDBConnectInfo {
public:
    /// Both 0 and 2 create a database that must not exist yet; every other value opens one that must.
    enum ConnectType : int { CONNECT_NEW = 0, CONNECT_OPEN = 1, CONNECT_CREATE = 2 };
    /// Every value but 0 permits writing.
    enum AccessMode : int { ACCESS_READ_ONLY = 0, ACCESS_READ_WRITE = 1 };

    class OBJECT;
    class FILE;
    class STRING;
};
