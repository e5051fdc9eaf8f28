// Where the two managers' searches differ.
#pragma once

#include <zov/token/zovmanagerstore.h>

namespace zov {

inline ZOVCertItemContainer* certificatesOf(const ZOVCspManager& manager, ZOVDataStore::CertMultiIndex index,
                                            const ZOVASNObject& key) {
    return manager.getItems(index, key);
}

inline ZOVCertItemContainer* certificatesOf(const ZOVSlotManager& manager, ZOVDataStore::CertMultiIndex index,
                                            const ZOVASNObject& key) {
    return manager.getItems(index, key, 0);
}

}  // namespace zov
