// Obtaining a manager from the key database's back end.
#include <zov/keydb/zovdbmanager.h>

#include "runtime/backend.h"

#include <zov/runtime/zovdiagnostics.h>

namespace {

// connectDB passes the address of the caller's connect information to the shared back-end
// connector, together with the source name, error code and text that describe a failed connection
// as a ZOVDBException.
constexpr char kSource[] = "src/zovdbmanager";
constexpr char kBackEnd[] = "zov8mosk";

}  // namespace

ZOVDBIterator::~ZOVDBIterator() = default;

ZOVDBManager::~ZOVDBManager() = default;

ZOVDBManager* ZOVDBManager::connectDB(const ZOVDBConnectInfo::OBJECT& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "connectDB");
    return zov::connectBackEnd<ZOVDBManager, ZOVDBException>(
        kBackEnd, &info, {kSource, ZOVDB_ERR_INVALID_IMPL_LIBRARY, kBackEnd, "connect failed"});
}
