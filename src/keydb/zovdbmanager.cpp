// Obtaining a manager from the key database's back end.
#include <zov/keydb/zovdbmanager.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace {

constexpr char kSource[] = "src/zovdbmanager";
constexpr char kBackEnd[] = "zov8mosk";

}  // namespace

ZOVDBIterator::~ZOVDBIterator() = default;

ZOVDBManager::~ZOVDBManager() = default;

ZOVDBManager* ZOVDBManager::connectDB(const ZOVDBConnectInfo::OBJECT& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "connectDB");
    const ZOVLibraryManager::EntryFunction entry = ZOVLibraryManager::loadLibrary(kBackEnd);
    if (!entry) ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_IMPL_LIBRARY, kBackEnd);
    // Entry functions take no const pointer; this one only reads.
    void* const manager = entry(const_cast<ZOVDBConnectInfo::OBJECT*>(&info));
    if (!manager) ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_IMPL_LIBRARY, "connect failed");
    return static_cast<ZOVDBManager*>(manager);
}
