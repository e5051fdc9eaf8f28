// The state of a key-database store.
#pragma once

#include <zov/keydb/zovdbmanager.h>

class ZOVDBDataStoreImpl {
public:
    ZOVDBDataStoreImpl(const ZOVDBManager& original, const ZOVPasswordEncryptor& databasePassword, bool writesPBES2)
        : manager(original.duplicate()), password(databasePassword), usePBES2(writesPBES2) {}

    /// In clear, in a sensitive buffer.
    ZOVBuffer getDBPassword() const { return password.getPassword(); }

    const std::unique_ptr<ZOVDBManager> manager;
    ZOVPasswordEncryptor password;
    const bool usePBES2;
};
